// The steps frame_steps shows are the steps the show takes: every scene frame's presentation
// step is that frame of the golden record, each frame starts where the last one ended, and the
// steps are named after the calls of their scene.
#include "tools/frame_capture.h"

#include "intro/driver/scenes.h"
#include "tests/driver/show_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// The show reads intro.pcx from the working directory: the top of the tree, for one test.
class InTheTree : public ::testing::Test {
  protected:
    // The working directory belongs to the whole process, so the old one is saved before the
    // change and must be put back for the tests that follow.
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(INTRO_SOURCE_DIR);
    }
    // Runs after a failed assertion in the test body too, so a failing test does not leave the
    // others in the wrong directory.
    void TearDown() override { std::filesystem::current_path(previous_); }

  private:
    std::filesystem::path previous_;
};

// Keeps the order of the steps, so comparing two lists also compares the order of the calls.
std::vector<std::string> step_names(const tools::FrameSteps& frame) {
    std::vector<std::string> names;
    for (const tools::Step& step : frame.steps) names.push_back(step.name);
    return names;
}

using FrameCapture = InTheTree;

TEST_F(FrameCapture, EverySceneFramePresentsWhatTheRecordHoldsAndStartsWhereTheLastEnded) {
    std::ifstream file(INTRO_GOLDEN);
    ASSERT_TRUE(file) << "no golden record at " << INTRO_GOLDEN;
    std::vector<std::string> want;
    for (std::string line; std::getline(file, line);) want.push_back(line);
    // Line n of the record, at index n - 1, belongs to presentation n. The size check comes first
    // because the callback indexes this vector by frame number.
    ASSERT_EQ(want.size(), static_cast<std::size_t>(intro::full_run_shown));

    long frames = 0;
    // Presentations count from 1, so 0 can mean that no frame failed. Keeping the first number
    // gives one message instead of one for each later frame.
    long first_unrecorded = 0, first_unjoined = 0; // the first frame that fails, if any
    tools::FrameSteps last;                        // the frame before, its steps' buffers
    tools::capture_frames(
        [](long) { return true; }, intro::full_run_shown,
        [&](const tools::FrameSteps& frame) {
            // Counted before the assertions: a fatal one returns from this callback, not from the
            // test, and the frame must still be in the total.
            ++frames;
            ASSERT_EQ(tools::presentation_of(frame.at), frame.number);
            ASSERT_FALSE(frame.steps.empty());
            EXPECT_EQ(frame.steps.front().name, "start") << "frame " << frame.number;
            long presented = 0;
            for (const tools::Step& step : frame.steps) {
                if (step.name != "p") continue;
                // A frame without a "p" step would skip the comparison with the record unnoticed,
                // hence the count.
                ++presented;
                pc::Frame shown;
                // Points into the step's own buffer, which outlives the hashing below. The palette
                // is taken from the frame, not from the step.
                shown.pixels = step.pixels.data();
                shown.palette = frame.palette;
                const auto line =
                    show_recording::line(frame.number, show_recording::hashes_of(shown));
                if (line != want[frame.number - 1] && first_unrecorded == 0)
                    first_unrecorded = frame.number;
            }
            EXPECT_EQ(presented, 1) << "frame " << frame.number;
            // Within a scene nothing but its steps touches the buffer between two frames.
            if (last.number == frame.number - 1 && last.at.scene == frame.at.scene &&
                last.steps.back().pixels != frame.steps.front().pixels && first_unjoined == 0)
                first_unjoined = frame.number;
            // Must come after the comparison above. Set earlier, last.number would equal
            // frame.number and the join check would never run.
            last = frame;
        });
    EXPECT_EQ(first_unrecorded, 0) << "the first presentation step that is not the record's";
    EXPECT_EQ(first_unjoined, 0)
        << "the first frame that does not start where the last ended: a step is not watched";
    // Guards against a capture that skips frames or calls back for none, which would pass the
    // checks above. The presentations between scenes are not in this sum.
    long scene_frames = 0;
    for (const intro::Shown& shown : intro::scenes_shown) scene_frames += shown.count();
    EXPECT_EQ(frames, scene_frames);
}

TEST_F(FrameCapture, TheFramesAskedForAloneWithTheirScenesCalls) {
    using Names = std::vector<std::string>;
    // Steps listed after "p" change the buffer once the frame has been shown, so their effect is
    // first seen in the next frame. That is the order in scenes 1, 2, 3 and 5, while the frames
    // listed for 4, 6, 7 and 8 end with "p".
    const std::map<long, Names> want = {
        {tools::presentation_of({1, 1}),
         {"start", "pensa", "text_over", "p", "smooth3_bright", "smooth3_pair", "darken(6)"}},
        {tools::presentation_of({1, 66}),
         {"start", "naytapcx", "pensa", "text_over", "p", "smooth3_bright", "smooth3_pair",
          "darken(6)"}},
        {tools::presentation_of({2, 35}),
         {"start", "pensa", "text_over", "p", "smooth3_bright", "smooth3_pair", "darken(6)"}},
        {tools::presentation_of({3, 1}),
         {"start", "pensa", "text_over", "p", "smooth3_bright", "smooth3_pair", "blur x6"}},
        {tools::presentation_of({4, 100}), {"start", "text_over", "blur", "p"}},
        {tools::presentation_of({5, 1}), {"start", "lini x12", "p", "smooth5_rise", "darken(6)"}},
        {tools::presentation_of({6, 1}),
         {"start", "cleer", "show_credits", "pa_ymp", "smooth3_pair", "darken(2)", "p"}},
        {tools::presentation_of({7, 1}), {"start", "pa_ymp2", "smooth5_rise", "darken(5)", "p"}},
        {tools::presentation_of({8, 35}), {"start", "pa_ymp2", "smooth5_rise", "darken(5)", "p"}},
    };
    std::map<long, Names> got;
    // The map is sorted by presentation number, so its last key is the last frame needed.
    tools::capture_frames(
        [&](long number) { return want.contains(number); }, want.rbegin()->first,
        [&](const tools::FrameSteps& frame) { got[frame.number] = step_names(frame); });
    // Comparing whole maps also catches a frame that was never delivered or was not asked for.
    EXPECT_EQ(got, want);
}

TEST(SceneFrames, NumberedAsTheHostsCountPresentations) {
    EXPECT_EQ(tools::presentation_of({1, 1}), 1);
    EXPECT_EQ(tools::presentation_of({5, 1}), intro::black_frame_shown + 1);
    // The presentations that belong to no scene, and the numbers just outside the run, must give
    // no scene frame. The zero is written as a long because a braced list in a range-for needs one
    // element type.
    for (const long between : {intro::black_frame_shown, intro::white_flash_shown.first,
                               intro::white_flash_shown.last, intro::closing_flash_shown.first,
                               intro::closing_flash_shown.last, 0L, intro::full_run_shown + 1})
        EXPECT_FALSE(tools::scene_frame_of(between)) << between;
    // The two conversions must be each other's inverse on the scene frames; the numbers between
    // scenes are passed over.
    for (long n = 1; n <= intro::full_run_shown; ++n) {
        const auto at = tools::scene_frame_of(n);
        if (at) {
            EXPECT_EQ(tools::presentation_of(*at), n);
        }
    }
}

} // namespace
