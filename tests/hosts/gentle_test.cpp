// --gentle through --frames: every file holds the exact show's indices in the gentle colours,
// no quarter of the screen changes by the limit from one presentation to any of the next three,
// and a range, or a show cut by a key, has the colours the whole of that show has there.
#include "intro/pc/gentle.h"

#include "../driver/show_recording.h"
#include "intro_process.h"
#include "png_reader.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using hosts_test::read_png;
using hosts_test::run_intro;
using hosts_test::ScratchDir;

struct Presented {
    std::vector<std::uint8_t> pixels;
    pc::Palette exact, gentle;
};

// The show in-process, exact, each presentation's gentle colours worked out beside it.
std::vector<Presented> show(std::optional<long> key_after) {
    std::vector<Presented> out;
    pc::Gentle gentle; // the show sets mode 13h once, before its first presentation
    show_recording::run_show(INTRO_SOURCE_DIR "/intro.pcx", key_after, [&](const pc::Frame& f) {
        out.push_back({{f.pixels, f.pixels + pc::video_memory_size},
                       f.palette,
                       gentle.soften(f.pixels, f.palette)});
    });
    return out;
}

pc::Palette palette_of(const hosts_test::DecodedPng& png) {
    pc::Palette p{};
    for (std::size_t i = 0; i < 256 && 3 * i + 2 < png.rgb_palette.size(); ++i)
        p[i] = {png.rgb_palette[3 * i], png.rgb_palette[3 * i + 1], png.rgb_palette[3 * i + 2]};
    return p;
}

std::string frame_file(const ScratchDir& dir, long n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05ld.png", n);
    return dir / name;
}

TEST(GentleFrames, EveryFileHoldsTheExactIndicesInColoursThatNeverFlash) {
    const std::vector<Presented> whole = show({});
    ScratchDir dir;
    const auto run = run_intro({"--frames", dir.path().string(), "--gentle"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<pc::Quarters> shown{pc::Quarters{}}; // the mode set's black first
    int softened = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const auto [png, error] = read_png(frame_file(dir, long(i + 1)));
        ASSERT_EQ(error, "") << i + 1;
        ASSERT_EQ(png.pixels, whole[i].pixels) << "the indices of presentation " << i + 1;
        const pc::Palette palette = palette_of(png);
        ASSERT_EQ(palette, whole[i].gentle) << "the colours of presentation " << i + 1;
        softened += palette != whole[i].exact;
        shown.push_back(pc::quarter_luminance(png.pixels.data(), palette));
    }
    for (std::size_t i = 1; i < shown.size(); ++i)
        for (std::size_t k = 1; k <= std::size_t(pc::gentle_reach) && k <= i; ++k)
            ASSERT_LT(pc::luminance_change(shown[i - k], shown[i]), pc::gentle_limit)
                << "presentation " << i << " against " << i - k;
    // The two white flashes and the black after each; every other presentation is exact.
    EXPECT_EQ(softened, 4);
}

TEST(GentleFrames, ARangeOrACutShowHasTheColoursItsWholeShowHasThere) {
    const std::vector<Presented> whole = show({}), cut = show(300);
    const struct {
        std::vector<std::string> options;
        const std::vector<Presented>& show;
        long from, until;
    } cases[] = {
        {{"--at", "556", "--until", "560"}, whole, 556, 560},
        {{"--at", "793"}, whole, 793, long(whole.size())},
        {{"--key-after", "300", "--at", "296"}, cut, 296, long(cut.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[1]);
        ScratchDir dir;
        std::vector<std::string> args{"--frames", dir.path().string(), "--gentle"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = run_intro(args);
        ASSERT_EQ(run.status, 0) << run.err;
        int softened = 0;
        for (long n = c.from; n <= c.until; ++n) {
            const auto [png, error] = read_png(frame_file(dir, n));
            ASSERT_EQ(error, "") << n;
            const Presented& p = c.show[std::size_t(n - 1)];
            EXPECT_EQ(png.pixels, p.pixels) << n;
            EXPECT_EQ(palette_of(png), p.gentle) << n;
            softened += p.gentle != p.exact;
        }
        EXPECT_GT(softened, 0) << "the range holds a softened flash";
    }
}

} // namespace
