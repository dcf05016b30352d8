// The ramps as the DAC receives them, the shadow palette, and both fades upload by upload.
#include "intro/palette/palette.h"
#include "intro/pc/machine.h"
#include "intro/pc/null_host.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

using Entry = std::array<int, 3>;

// Each test gets a machine of its own in mode 0x13, but intro::palle is a global that outlives it.
// The constructor clears it, so that no test sees the shadow another one left.
class Palette : public ::testing::Test {
  protected:
    Palette() : machine_(pc::make_null_host(), {0.0, {}}), use_(machine_) {
        machine_.set_mode(0x13);
        std::memset(intro::palle, 0, sizeof intro::palle);
    }
    // The DAC is a flat array of red, green and blue, three values an entry: entry 130 starts at
    // 390.
    Entry dac(int e) const {
        const auto& d = machine_.vga().dac();
        return {d[3 * e], d[3 * e + 1], d[3 * e + 2]};
    }
    pc::Machine machine_;
    pc::UseMachine use_;
};

// The cases sit on both sides of each joint. Red rises as e / 2 up to 127, green as e - 128 up to
// 191, blue as e - 192 up to 255, so 129 has green 1 and 193 has blue 1.
TEST_F(Palette, FireRampSegments) {
    intro::tulli2();
    const struct {
        int e;
        Entry rgb;
    } cases[] = {{0, {0, 0, 0}},     {1, {0, 0, 0}},     {2, {1, 0, 0}},     {127, {63, 0, 0}},
                 {128, {63, 0, 0}},  {129, {63, 1, 0}},  {191, {63, 63, 0}}, {192, {63, 63, 0}},
                 {193, {63, 63, 1}}, {255, {63, 63, 63}}};
    for (const auto& c : cases) EXPECT_EQ(dac(c.e), c.rgb) << c.e;
    for (signed char b : intro::palle) ASSERT_EQ(b, 0) << "the fire ramp leaves palle alone";
}

TEST_F(Palette, RampEntriesOpenTheMaskThenStreamIndexAndColour) {
    std::vector<std::pair<int, int>> writes;
    machine_.watch_ports([&](std::uint16_t port, std::uint8_t v) { writes.emplace_back(port, v); });
    intro::tulli2();
    // Five writes an entry: the mask, the index and three colour bytes. Entry 130's are therefore
    // writes 650 to 654.
    ASSERT_EQ(writes.size(), 256u * 5);
    // Entry 130: (63, 2, 0) sent as 255, 2, 0.
    const std::vector<std::pair<int, int>> entry130 = {
        {0x3C6, 255}, {0x3C8, 130}, {0x3C9, 255}, {0x3C9, 2}, {0x3C9, 0}};
    EXPECT_EQ(std::vector(writes.begin() + 130 * 5, writes.begin() + 131 * 5), entry130);
}

TEST_F(Palette, TwoSegmentRampAndItsShadow) {
    // A marker beyond the part of the shadow that tulli() writes; it must survive the call.
    intro::palle[3 * 200] = 17;
    intro::tulli();
    EXPECT_EQ(dac(255), (Entry{63, 63, 0}));
    EXPECT_EQ(dac(129), (Entry{63, 0, 0}));
    // Green climbs at half the fire ramp's pace: (e - 128) / 2 gives 0 at 129, 1 at 130 and 63 at
    // 255.
    EXPECT_EQ(dac(130), (Entry{63, 1, 0}));
    for (int e = 0; e < 128; ++e) EXPECT_EQ(intro::palle[3 * e], e / 2) << e;
    EXPECT_EQ(intro::palle[3 * 128], 63);
    // Here the shadow differs from the DAC, which has red 63 in entry 129: the 0 is left from the
    // fixture's clearing.
    EXPECT_EQ(intro::palle[3 * 129], 0);
    EXPECT_EQ(intro::palle[3 * 200], 17) << "entries 129..255 are not written";
}

TEST_F(Palette, RedAndBlueRampsReloadFromTheShadow) {
    intro::palered();
    EXPECT_EQ(dac(3), (Entry{0, 0, 0}));
    EXPECT_EQ(dac(4), (Entry{1, 0, 0}));
    EXPECT_EQ(dac(255), (Entry{63, 0, 0}));
    // A copy, not a reference, since the DAC is overwritten next. tulli2() changes the DAC but not
    // palle, so set_pale() can bring the red ramp back only from the shadow.
    auto loaded = machine_.vga().dac();
    intro::tulli2();
    intro::set_pale();
    EXPECT_EQ(machine_.vga().dac(), loaded);

    intro::paleblue();
    EXPECT_EQ(dac(255), (Entry{0, 0, 63}));
    EXPECT_EQ(intro::palle[3 * 255 + 2], 63);
}

TEST_F(Palette, SetpaleLoadsEveryEntryAndKeepsSixBits) {
    std::array<unsigned char, 768> grey{};
    for (int e = 0; e < 256; ++e) grey[3 * e] = grey[3 * e + 1] = grey[3 * e + 2] = e / 4;
    intro::setpale(grey.data());
    EXPECT_EQ(dac(255), (Entry{63, 63, 63}));
    EXPECT_EQ(dac(4), (Entry{1, 1, 1}));
    grey[0] = 255;
    grey[1] = 64;
    grey[2] = 0x7F;
    intro::setpale(grey.data());
    // 255 and 0x7F both keep 63, while 64 has none of the low six bits set and becomes 0.
    EXPECT_EQ(dac(0), (Entry{63, 0, 63})) << "the DAC keeps the low six bits";
}

// Each fade step streams 768 data bytes after one index write; this collects the uploads.
std::vector<std::vector<int>> uploads_of(pc::Machine& m, void (*fade)(signed char*),
                                         signed char* pal) {
    std::vector<std::vector<int>> uploads;
    m.watch_ports([&](std::uint16_t port, std::uint8_t v) {
        // An index write opens a new upload, so the fade must send one before its first data byte;
        // back() needs an upload to add to.
        if (port == 0x3C8) uploads.emplace_back();
        if (port == 0x3C9) uploads.back().push_back(v);
    });
    fade(pal);
    // The watcher refers to the local uploads and has to go before the function returns.
    m.watch_ports(nullptr);
    return uploads;
}

TEST_F(Palette, FadeToBlackStepsDownFromTheArrayAsPassed) {
    signed char pal[768];
    for (int i = 0; i < 768; ++i) pal[i] = static_cast<signed char>(i % 64);
    auto uploads = uploads_of(machine_, intro::fade_to_black, pal);
    ASSERT_EQ(uploads.size(), 64u);
    for (int j = 0; j < 64; ++j) {
        ASSERT_EQ(uploads[j].size(), 768u);
        // The first upload is the palette unchanged, and each later one is a step lower, stopping
        // at 0: a 10 is sent as 10, 9, 8 and is 0 from upload 10 on. The array is changed in place
        // and ends all 0.
        for (int i = 0; i < 768; ++i) ASSERT_EQ(uploads[j][i], std::max(i % 64 - j, 0)) << j;
    }
    for (signed char b : pal) ASSERT_EQ(b, 0);
    EXPECT_EQ(dac(255), (Entry{0, 0, 0}));
}

TEST_F(Palette, FadeToWhiteStepsUpAndWaitsEverySecondStep) {
    signed char pal[768];
    for (int i = 0; i < 768; ++i) pal[i] = static_cast<signed char>(i % 64);
    double before = machine_.now();
    auto uploads = uploads_of(machine_, intro::fade_to_white, pal);
    // Elapsed seconds times the refresh rate give the retraces waited for: about 32 for 64 steps.
    double retraces = (machine_.now() - before) * pc::refresh_hz;
    ASSERT_EQ(uploads.size(), 64u);
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 768; ++i) ASSERT_EQ(uploads[j][i], std::min(i % 64 + j, 63)) << j;
    for (signed char b : pal) ASSERT_EQ(b, 63);
    EXPECT_NEAR(retraces, 32, 1.0);
}

TEST_F(Palette, FadeToBlackWaitsForEveryStep) {
    double before = machine_.now();
    // palle is all 0 here, so the 64 waits don't depend on there being anything left to fade.
    intro::fade_to_black(intro::palle);
    EXPECT_NEAR((machine_.now() - before) * pc::refresh_hz, 64, 1.0);
}

TEST_F(Palette, FadingAFadedPaletteUploadsItUnchanged) {
    intro::palered();
    intro::fade_to_black(intro::palle);
    auto uploads = uploads_of(machine_, intro::fade_to_black, intro::palle);
    for (const auto& u : uploads)
        for (int v : u) ASSERT_EQ(v, 0);
    // The fade worked on the shadow itself, so reloading it gives black, not the red ramp.
    intro::set_pale();
    EXPECT_EQ(dac(255), (Entry{0, 0, 0}));
}

TEST_F(Palette, FadesCompareSignedBytes) {
    signed char pal[768] = {};
    pal[0] = -56; // 200: negative as a signed byte
    intro::fade_to_black(pal);
    EXPECT_EQ(pal[0], -56) << "a negative byte is not above 0";
    pal[0] = -56;
    intro::fade_to_white(pal);
    // One step up in each of 64 uploads takes -56 to 8, still short of 63. Compared as unsigned,
    // 200 would be above 63 and stay, and the fade to black would have lowered it to 136.
    EXPECT_EQ(pal[0], -56 + 64) << "a negative byte is below 63 and is raised every step";
}

} // namespace
