// The VGA model: the DAC byte stream, the pixel mask and what a mode set restores.
#include "intro/pc/machine.h"
#include "intro/pc/null_host.h"
#include "intro/pc/pc.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using pc::Rgb;

class Vga : public ::testing::Test {
  protected:
    Vga() : machine_(pc::make_null_host(), {0.0, {}}), use_(machine_) { pc::bios_set_mode(0x13); }
    std::array<int, 3> dac(int e) const {
        const auto& d = machine_.vga().dac();
        return {d[3 * e], d[3 * e + 1], d[3 * e + 2]};
    }
    static void stream(std::uint8_t index, std::initializer_list<std::uint8_t> bytes) {
        pc::outp(pc::port_dac_write_index, index);
        for (std::uint8_t b : bytes) pc::outp(pc::port_dac_data, b);
    }
    pc::Machine machine_;
    pc::UseMachine use_;
};

TEST_F(Vga, EveryThirdDataByteAdvancesTheWriteIndex) {
    stream(10, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(dac(10), (std::array{1, 2, 3}));
    EXPECT_EQ(dac(11), (std::array{4, 5, 6}));
    EXPECT_EQ(dac(12)[0], 7);
    // The index write starts a new entry even in the middle of one.
    stream(12, {8, 9, 10});
    EXPECT_EQ(dac(12), (std::array{8, 9, 10}));
}

TEST_F(Vga, TheWriteIndexWrapsFrom255To0) {
    stream(255, {11, 12, 13, 14, 15, 16});
    EXPECT_EQ(dac(255), (std::array{11, 12, 13}));
    EXPECT_EQ(dac(0), (std::array{14, 15, 16}));
}

TEST_F(Vga, OnlyTheLowSixBitsOfADataByteAreKept) {
    const struct {
        std::uint8_t sent;
        int kept;
    } cases[] = {{63, 63}, {64, 0}, {255, 63}, {128, 0}, {0x81, 1}};
    for (const auto& c : cases) {
        stream(40, {c.sent, 0, 0});
        EXPECT_EQ(dac(40)[0], c.kept) << int{c.sent};
    }
}

TEST_F(Vga, PaletteWidensToEightBitsThroughThePixelMask) {
    stream(0, {0, 1, 63});
    stream(5, {32, 31, 16});
    stream(7, {63, 0, 0});
    pc::Palette shown = machine_.vga().palette();
    EXPECT_EQ(shown[0], (Rgb{0, 4, 255}));
    EXPECT_EQ(shown[5], (Rgb{130, 125, 65}));
    EXPECT_EQ(shown[7], (Rgb{255, 0, 0}));

    pc::outp(pc::port_pixel_mask, 0x03); // index 7 looks up entry 3, index 5 entry 1
    shown = machine_.vga().palette();
    EXPECT_EQ(shown[7], shown[3]);
    EXPECT_EQ(shown[5], shown[1]);
    EXPECT_EQ(shown[4], shown[0]);
    EXPECT_EQ(dac(7), (std::array{63, 0, 0})) << "the mask leaves the DAC alone";
}

TEST_F(Vga, AModeSetRestoresTheDefaultPaletteAndMask) {
    pc::Palette before = machine_.vga().palette();
    stream(1, {9, 9, 9});
    pc::outp(pc::port_pixel_mask, 0);
    pc::video_memory()[100] = 5;
    pc::bios_set_mode(0x13);
    EXPECT_EQ(machine_.vga().palette(), before);
    EXPECT_EQ(machine_.vga().pixel_mask(), 0xFF);
    EXPECT_EQ(machine_.vga().memory_view()[100], 0);
    // Black at 0, white at 15, as the BIOS leaves them.
    EXPECT_EQ(before[0], (Rgb{0, 0, 0}));
    EXPECT_EQ(before[15], (Rgb{255, 255, 255}));
    // The hue blocks step in quarters rounded to the nearest level, a half downwards.
    EXPECT_EQ(dac(33), (std::array{16, 0, 63}));
    EXPECT_EQ(dac(34), (std::array{31, 0, 63}));
    EXPECT_EQ(dac(227), (std::array{15, 11, 16}));
    EXPECT_EQ(dac(248), (std::array{0, 0, 0}));
}

} // namespace
