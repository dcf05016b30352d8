// The whole show run in-process: frame counts with and without a key, the message's
// alternation, the picture's reveal, and the closing text.
#include "show_recording.h"

#include "intro/driver/content.h"
#include "intro/driver/intro.h"
#include "intro/driver/positions.h"
#include "intro/driver/scenes.h"
#include "intro/geometry/geometry.h"
#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using show_recording::run_show;

const std::filesystem::path picture = INTRO_PICTURE;

using intro::scenes_shown;

TEST(Timeline, FullRunShowsEveryFrame) {
    const auto run = run_show(picture);
    // 790 scene frames, the black frame before the cube and the two of each white flash.
    EXPECT_EQ(static_cast<long>(run.frames.size()), intro::full_run_shown);
    long scene_frames = 0;
    for (const intro::Shown& s : scenes_shown) scene_frames += s.count();
    EXPECT_EQ(scene_frames, 790);
    EXPECT_EQ(run.output, intro::original_content().closing);
    EXPECT_EQ(run.keys_left, 0);
}

TEST(Timeline, ASecondShowInOneProcessIsTheFirstAgain) {
    const auto first = run_show(picture);
    // What a run leaves behind or a test may have moved; the next run must not see it.
    intro::py = 77;
    std::memset(intro::pici, 9, intro::pici_size);
    std::memset(intro::dbuf, 9, intro::dbuf_size);
    const auto second = run_show(picture);
    EXPECT_EQ(second.frames, first.frames);
}

// Key cases at the scenes' edges, as scenes.h places them.
struct KeyCase {
    long key_after; // the key arrives right after this presentation
    long shown;     // presentations in all
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "key after " << c.key_after << ", " << c.shown << " shown";
}

class KeyPress : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyPress, EndsThePolledScenesButNeverShutdown) {
    const auto run = run_show(picture, GetParam().key_after);
    EXPECT_EQ(static_cast<long>(run.frames.size()), GetParam().shown);
    EXPECT_EQ(run.output, intro::original_content().closing);
    EXPECT_GE(run.keys_left, 1) << "the key is never read";
    EXPECT_EQ(intro::shown_with_key_after(GetParam().key_after), GetParam().shown)
        << "what the command line reckons with";
}

// A key ends the current scene and every later polled scene; scene 4 always runs its 100
// frames; the black frame (1), both flashes (2 + 2) and shutdown always follow.
INSTANTIATE_TEST_SUITE_P(
    Timeline, KeyPress,
    ::testing::Values(KeyCase{0, 105},                              // before scene 1
                      KeyCase{scenes_shown[0].first, 106},          // scene 1, frame 1
                      KeyCase{66, 171},                             // scene 1, frame 66
                      KeyCase{scenes_shown[0].last, 285},           // after scene 1
                      KeyCase{scenes_shown[1].first, 286},          // scene 2, frame 1
                      KeyCase{scenes_shown[1].last, 320},           // after scene 2
                      KeyCase{scenes_shown[2].first, 321},          // scene 3, frame 1
                      KeyCase{scenes_shown[2].last, 400},           // after scene 3
                      KeyCase{scenes_shown[3].first, 400},          // scene 4 runs on
                      KeyCase{scenes_shown[3].last, 400},           // scene 4's last
                      KeyCase{intro::black_frame_shown, 400},       // the black frame
                      KeyCase{scenes_shown[4].first, 401},          // scene 5, frame 1
                      KeyCase{scenes_shown[4].last, 560},           // after scene 5
                      KeyCase{intro::white_flash_shown.first, 560}, // in the flash
                      KeyCase{scenes_shown[5].first, 561},          // scene 6, frame 1
                      KeyCase{scenes_shown[6].first, 661},          // scene 7, frame 1
                      KeyCase{scenes_shown[7].first, 761},          // scene 8, frame 1
                      KeyCase{scenes_shown[7].last, 795},           // after scene 8
                      KeyCase{intro::full_run_shown, 795}),         // after everything
    [](const auto& info) { return "key_after_" + std::to_string(info.param.key_after); });

TEST(Timeline, MessageAlternatesFromTheFirstFrameAcrossScenesOneToFour) {
    // At each presentation the text layer holds the message just composited: colour 255 on
    // frames 1, 3, 5, ..., 128 on the others, running on across the scenes. Scenes 1-3 show it
    // as it is; scene 4 one step darker, its blur following the compositing.
    std::vector<int> colours;
    long bad_composite = 0;
    run_show(picture, {}, [&](const pc::Frame& f) {
        if (f.number > scenes_shown[3].last) return;
        const int step = f.number >= scenes_shown[3].first ? 1 : 0;
        std::set<int> seen;
        for (int i = 0; i < 16000; ++i) {
            if (intro::pici[i] == 0) continue;
            seen.insert(intro::pici[i]);
            if (f.pixels[i] != intro::pici[i] - step) ++bad_composite;
        }
        colours.push_back(seen.size() == 1 ? *seen.begin() : -1);
    });
    ASSERT_EQ(static_cast<long>(colours.size()), scenes_shown[3].last);
    for (std::size_t n = 0; n < colours.size(); ++n)
        ASSERT_EQ(colours[n], n % 2 == 0 ? 255 : 128) << "presentation " << n + 1;
    EXPECT_EQ(bad_composite, 0);
}

TEST(Timeline, PictureRisesInFrames66To89AndIsDrawnUntil114) {
    // In scene 1 the presentation number is the frame number. The star is drawn over the
    // picture, so in a frame that draws it every pixel of its area is pcx's or a stroke (255).
    std::vector<long> drawn;
    std::vector<long> wrong_reveal;
    run_show(picture, scenes_shown[0].last, [&](const pc::Frame& f) {
        const long n = f.number;
        if (n > scenes_shown[0].last) return;
        bool all_drawn = true, reveal_right = true;
        for (int y = 0; y < intro::h; ++y)
            for (int x = 0; x < intro::w; ++x) {
                const int now = intro::pcx[y * intro::w + x];
                const int target = intro::pic[y * intro::w + x];
                const int v = f.pixels[(75 + y) * 320 + 120 + x];
                if (v != now && v != 255) all_drawn = false;
                const long steps = std::clamp<long>(n - 65, 0, 24);
                const int expected = n >= 90 ? target : std::min<int>(target, 10 * steps);
                if (now != expected) reveal_right = false;
            }
        if (all_drawn && n >= 60) drawn.push_back(n);
        if (!reveal_right) wrong_reveal.push_back(n);
    });
    EXPECT_TRUE(wrong_reveal.empty()) << "first wrong at frame " << wrong_reveal.front();
    std::vector<long> expected;
    for (long n = 66; n <= 114; ++n) expected.push_back(n);
    EXPECT_EQ(drawn, expected);
}

} // namespace
