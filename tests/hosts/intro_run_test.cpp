// The real executable, headless: what it writes, prints and answers with on a good run, on a
// directory it must not use, and when a frame cannot be written.
#include "intro/driver/content.h"
#include "intro/driver/intro.h"

#include "../driver/show_recording.h"
#include "intro_process.h"
#include "png_reader.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using hosts_test::contents;
using hosts_test::names_in;
using hosts_test::Outcome;
using hosts_test::read_png;
using hosts_test::run_intro;
using hosts_test::ScratchDir;
using hosts_test::Setup;

// Zero padding to five digits makes the order of the names the order of the numbers, which the
// comparisons with names_in rely on: 2 gives frame-00002.png, ahead of frame-00010.png. The buffer
// holds even the largest 64-bit number: 6 characters, 20 digits, 4 characters and the terminator
// make 31.
std::string frame_name(std::size_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05zu.png", n);
    return name;
}

// An image with no pixels passes as well, so callers check the error from read_png first.
bool all_pixels_are(const hosts_test::DecodedPng& png, std::uint8_t index) {
    return std::all_of(png.pixels.begin(), png.pixels.end(),
                       [index](std::uint8_t p) { return p == index; });
}

TEST(IntroRun, HeadlessWritesNumberedFramesEndingInTheWhiteFlash) {
    ScratchDir scratch;
    std::string dir = scratch / "frames";
    // The directory does not exist yet; the run has to make it.
    Outcome run = run_intro({"--frames", dir});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, intro::original_content().closing);
    EXPECT_EQ(run.err, "");

    auto names = names_in(dir);
    // Two names at least, or names.size() - 2 below would wrap round, being unsigned.
    ASSERT_GE(names.size(), 2u);
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(names[i], frame_name(i + 1)) << "numbered from 1 without a gap";

    // Shutdown flashes: the whole screen at colour 255, white in the fire palette, then 0.
    auto [flash, flash_error] = read_png(dir + "/" + names[names.size() - 2]);
    ASSERT_EQ(flash_error, "");
    EXPECT_TRUE(all_pixels_are(flash, 255));
    // The size has to hold before the next check steps back from the end: entry 255 is bytes 765
    // to 767, the last three of 768.
    ASSERT_EQ(flash.rgb_palette.size(), 768u);
    EXPECT_EQ(std::vector<std::uint8_t>(flash.rgb_palette.end() - 3, flash.rgb_palette.end()),
              (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_TRUE(flash.has_phys);
    auto [last, last_error] = read_png(dir + "/" + names.back());
    ASSERT_EQ(last_error, "");
    EXPECT_TRUE(all_pixels_are(last, 0));
}

// A file that cannot be opened gives an empty list, not an error, so callers check the number of
// lines before they index into it. A last line without a newline still counts.
std::vector<std::string> lines_of(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// What an archivist gets on disk is what the show presented: every file decodes to the indices
// and colours the golden record holds for that presentation, and a key cuts the run where the
// timeline says. The files are byte for byte those of the one-thread writer the list was
// made with, whichever thread encoded each.
TEST(IntroRun, FramesOnDiskAreTheRecordedShow) {
    // Both lists have one line for each presentation of the whole show, so presentation n is at
    // index n - 1.
    const auto golden = lines_of(INTRO_GOLDEN);
    const auto files = lines_of(INTRO_PNG_FILES);
    ASSERT_EQ(golden.size(), 795u);
    ASSERT_EQ(files.size(), 795u);
    // After the key, 105 presentations are still to come in both cut runs: a key after 1 gives 1 +
    // 105 = 106 files, a key after 0 gives 105.
    const struct {
        std::vector<std::string> extra;
        std::size_t frames;
    } runs[] = {{{}, 795}, {{"--key-after", "1"}, 106}, {{"--key-after", "0"}, 105}};
    for (const auto& r : runs) {
        ScratchDir scratch;
        std::vector<std::string> args{"--frames", scratch / "f"};
        args.insert(args.end(), r.extra.begin(), r.extra.end());
        Outcome run = run_intro(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, intro::original_content().closing);
        ASSERT_EQ(names_in(scratch / "f").size(), r.frames);
        // The lists describe the uncut show, and a key makes the run skip part of it, so cut runs
        // are checked only for their exit status, closing text and number of files.
        if (r.frames != 795) continue;
        for (std::size_t n = 1; n <= r.frames; ++n) {
            auto [png, error] = read_png(scratch / ("f/" + frame_name(n)));
            ASSERT_EQ(error, "") << n;
            // These hashes are taken over the decoded indices and colours, so they do not depend
            // on how the PNG was compressed. They are compared before the raw bytes: if only the
            // later check fails, the picture is right and the encoding has changed.
            const show_recording::FrameHashes hashes{
                show_recording::fnv1a(png.pixels.data(), png.pixels.size()),
                show_recording::fnv1a(png.rgb_palette.data(), png.rgb_palette.size())};
            ASSERT_EQ(show_recording::line(n, hashes), golden[n - 1]);
            const std::string bytes = contents(scratch / ("f/" + frame_name(n)));
            // The span only views the bytes, so the string has to stay alive until file_line has
            // read them.
            const std::span<const std::uint8_t> file(
                reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ASSERT_EQ(show_recording::file_line(n, file), files[n - 1]);
        }
    }
}

// A range is the same files a whole run writes for those presentations, and no others.
TEST(IntroRun, ARangeOfFramesIsThoseFilesOfAWholeRun) {
    const auto files = lines_of(INTRO_PNG_FILES);
    ASSERT_EQ(files.size(), 795u);
    // SCENE:FRAME is turned into a number in the whole show. 5:40 is 436, which puts 5:1 at 397
    // and the last of scene 5's 160 frames at 556; 6:1 is 559, so the second range also crosses
    // the two presentations between the scenes. Both ends are included: 436 to 440 is five files.
    const struct {
        const char *at, *until;
        std::size_t first, last;
    } ranges[] = {{"5:40", "440", 436, 440}, {"555", "6:1", 555, 559}, {"8:35", "795", 793, 795}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.at);
        ScratchDir scratch;
        Outcome run = run_intro({"--frames", scratch / "f", "--at", r.at, "--until", r.until});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, intro::original_content().closing);
        // Files keep their number in the whole show; a range does not start again from 1.
        std::vector<std::string> expected;
        for (std::size_t n = r.first; n <= r.last; ++n) expected.push_back(frame_name(n));
        ASSERT_EQ(names_in(scratch / "f"), expected);
        for (std::size_t n = r.first; n <= r.last; ++n) {
            const std::string bytes = contents(scratch / ("f/" + frame_name(n)));
            const std::span<const std::uint8_t> file(
                reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            EXPECT_EQ(show_recording::file_line(n, file), files[n - 1]);
        }
    }
}

// SIGTERM in the middle of a run: every frame presented before it is on disk, whole, numbered
// without a gap, and no temporary file is left. The signal goes once the first file is there;
// a run that ends before it arrives is tried again.
TEST(IntroRun, TerminatingAFramesRunLeavesWholeFramesOnly) {
    const auto golden = lines_of(INTRO_GOLDEN);
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt needs a fresh directory, since one that already holds frames is refused.
        ScratchDir scratch;
        const std::string dir = scratch / "f";
        hosts_test::Setup setup;
        setup.while_running = [&](pid_t pid) {
            // The wait has an end so that a child which never writes a frame cannot hang the test;
            // it gets the signal after a minute all the same.
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // A frame, not the probe file the directory is checked with before the show.
            auto a_frame_is_there = [&] {
                // Polling may begin before the child has made the directory. With an error code
                // the iterator then comes out as the end iterator instead of throwing, and the
                // answer is "not yet".
                std::error_code ec;
                for (const auto& e : std::filesystem::directory_iterator(dir, ec))
                    if (e.path().filename().string().starts_with("frame-")) return true;
                return false;
            };
            while (std::chrono::steady_clock::now() < give_up && !a_frame_is_there())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ::kill(pid, SIGTERM);
        };
        Outcome run = run_intro({"--frames", dir}, setup);
        if (run.status == 0) continue; // the show was over before the signal came
        // The program has to catch the signal, shut down and exit by itself with 143: a child
        // killed outright would be reported as -1, and the closing text expected next would be
        // missing.
        EXPECT_EQ(run.status, 128 + SIGTERM);
        EXPECT_EQ(run.out, intro::original_content().closing);
        const auto names = names_in(dir);
        // At least one, because the signal waited for the first file; fewer than 795, because the
        // show was cut.
        ASSERT_GE(names.size(), 1u);
        ASSERT_LT(names.size(), 795u);
        for (std::size_t n = 1; n <= names.size(); ++n) {
            ASSERT_EQ(names[n - 1], frame_name(n));
            auto [png, error] = read_png(dir + "/" + names[n - 1]);
            ASSERT_EQ(error, "") << n;
            const show_recording::FrameHashes hashes{
                show_recording::fnv1a(png.pixels.data(), png.pixels.size()),
                show_recording::fnv1a(png.rgb_palette.data(), png.rgb_palette.size())};
            ASSERT_EQ(show_recording::line(n, hashes), golden[n - 1]);
        }
        // One interrupted run is enough; the other attempts are only for runs that finished first.
        return;
    }
    FAIL() << "every run ended before SIGTERM reached it";
}

TEST(IntroRun, ADirectoryWithFramesIsRefusedBeforeTheShow) {
    ScratchDir scratch;
    // The content is not a PNG: the name alone is enough for a refusal, and the text shows later
    // that the file was not overwritten.
    std::ofstream(scratch / "frame-00001.png") << "an earlier run";
    Outcome run = run_intro({"--frames", scratch.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "") << "no show, so no closing text";
    EXPECT_EQ(run.err, "velmoran: '" + scratch.path().string() +
                           "' already holds frames (frame-00001.png); remove them or choose "
                           "another directory\n");
    EXPECT_EQ(contents(scratch / "frame-00001.png"), "an earlier run");
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"frame-00001.png"});
}

TEST(IntroRun, AnUnusableDirectoryIsRefusedBeforeTheShow) {
    ScratchDir scratch;
    std::ofstream(scratch / "file") << "x";
    Outcome run = run_intro({"--frames", scratch / "file"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "velmoran: '" + scratch / "file" + "' is not a directory\n");
}

TEST(IntroRun, AFrameThatCannotBeWrittenEndsTheShowWithStatusOne) {
    // The limit lets the directory check pass but stops the first frame, so unlike the refusals
    // above this failure comes once the show is running, and the closing text is printed despite
    // status 1.
    ScratchDir scratch;
    // Every frame file is larger than this: its palette alone is 768 bytes.
    Outcome run = run_intro({"--frames", scratch.path()}, Setup::limit(512));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, intro::original_content().closing) << "shutdown still runs";
    EXPECT_EQ(run.err,
              "velmoran: cannot write '" + scratch / "frame-00001.png" + "': File too large\n");
    EXPECT_TRUE(names_in(scratch.path()).empty()) << "no partial file left";
}

TEST(IntroRun, AMissingPictureLeavesNoFramesDirectoryBehind) {
    ScratchDir scratch;
    // The child starts in the empty scratch directory, where there is no intro.pcx to find.
    Outcome run = run_intro({"--frames", scratch / "new"}, Setup::in(scratch.path()));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "Tiedosto intro.pcx puuttuu!!\nvelmoran: no intro.pcx in the current folder ('" +
                  scratch.path().string() +
                  "'); run it where intro.pcx is, or install the program (cmake "
                  "--install), which then uses its own copy\n");
    // It makes no difference here whether the directory was never made or was made and removed
    // again; it must not be there afterwards.
    EXPECT_FALSE(std::filesystem::exists(scratch / "new"));
}

TEST(IntroRun, AClosingTextThatCannotBeWrittenIsAnError) {
    ScratchDir scratch;
    // Every write to /dev/full fails with "no space left". The frames themselves can be written,
    // so the status of 1 comes from the closing text alone.
    Outcome run = run_intro({"--frames", scratch / "f"}, Setup::output_to("/dev/full"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "velmoran: cannot write the closing text to standard output\n");
}

// Status 2 is for a command line that cannot be accepted; a run that was asked for properly and
// failed answers 1.
TEST(IntroRun, AUsageErrorEndsWithStatusTwo) {
    Outcome run = run_intro({"--fps", "fast"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("velmoran: invalid value 'fast' for '--fps'")) << run.err;
}

// Where a show cannot start or end: one line naming what is wrong, then the pointer to --help.
TEST(IntroRun, APlaceOutsideTheShowIsAUsageError) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--at", "796"},
         "invalid value '796' for '--at': frame 796 is past the end of the show "
         "(795 frames)"},
        {{"--at", "0"},
         "invalid value '0' for '--at': frame 0 is before the show: the first "
         "frame is 1"},
        {{"--at", "9:1"},
         "invalid value '9:1' for '--at': there is no scene 9: the scenes are 1 "
         "to 8"},
        {{"--until", "5:161"},
         "invalid value '5:161' for '--until': scene 5 has frames 1 to "
         "160, not 161"},
        {{"--at", "5:x"},
         "invalid value '5:x' for '--at': '5:x' is not a frame: give its number "
         "(1 to 795) or SCENE:FRAME"},
        {{"--at", "300", "--until", "2:1"},
         "option '--until' (181) is before '--at' (300): the "
         "range would be empty"},
        {{"--loop", "--at", "2"},
         "option '--loop' plays the whole show; leave out '--at' and "
         "'--until'"},
        // the key ends the show before it reaches --at: scene 4 and the flashes alone are left
        {{"--at", "400", "--key-after", "1"},
         "option '--key-after' (1) ends the show after presentation 106, before '--at' (400): "
         "nothing would be shown"},
        {{"--key-after", "1", "--at", "107"},
         "option '--key-after' (1) ends the show after presentation 106, before '--at' (107): "
         "nothing would be shown"},
    };
    for (const auto& c : cases) {
        ScratchDir scratch;
        std::vector<std::string> args{"--frames", scratch / "f"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // This case drops --frames, leaving --loop and --at as the only options on its command
        // line that can conflict.
        if (c.args.front() == "--loop") args = c.args;
        Outcome run = run_intro(args);
        EXPECT_EQ(run.status, 2) << c.error;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, std::string("velmoran: ") + c.error +
                               "\nTry 'velmoran --help' for more information.\n");
        // The command line is judged before anything is made on disk, so not even the directory f
        // may appear.
        EXPECT_TRUE(names_in(scratch.path()).empty()) << c.error;
    }
}

// The boundary next to the refused --at 107: with a key after 1 the show ends at presentation 106,
// so a range starting there still holds one frame, and its file keeps the number 106.
TEST(IntroRun, AKeyThatEndsTheShowAtAtLeavesItsLastFrame) {
    ScratchDir scratch;
    Outcome run = run_intro({"--frames", scratch / "f", "--at", "106", "--key-after", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(names_in(scratch / "f"), std::vector<std::string>{frame_name(106)});
}

} // namespace
