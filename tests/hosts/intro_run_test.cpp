// The real executable, headless: what it writes, prints and answers with on a good run, on a
// directory it must not use, and when a frame cannot be written.
#include "intro/driver/intro.h"

#include "../driver/show_recording.h"
#include "intro_process.h"
#include "png_reader.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

using hosts_test::contents;
using hosts_test::names_in;
using hosts_test::Outcome;
using hosts_test::read_png;
using hosts_test::run_intro;
using hosts_test::ScratchDir;
using hosts_test::Setup;

std::string frame_name(std::size_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05zu.png", n);
    return name;
}

bool all_pixels_are(const hosts_test::DecodedPng& png, std::uint8_t index) {
    return std::all_of(png.pixels.begin(), png.pixels.end(),
                       [index](std::uint8_t p) { return p == index; });
}

TEST(IntroRun, HeadlessWritesNumberedFramesEndingInTheWhiteFlash) {
    ScratchDir scratch;
    std::string dir = scratch / "frames";
    Outcome run = run_intro({"--frames", dir});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, intro::closing_text);
    EXPECT_EQ(run.err, "");

    auto names = names_in(dir);
    ASSERT_GE(names.size(), 2u);
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(names[i], frame_name(i + 1)) << "numbered from 1 without a gap";

    // Shutdown flashes: the whole screen at colour 255, white in the fire palette, then 0.
    auto [flash, flash_error] = read_png(dir + "/" + names[names.size() - 2]);
    ASSERT_EQ(flash_error, "");
    EXPECT_TRUE(all_pixels_are(flash, 255));
    ASSERT_EQ(flash.rgb_palette.size(), 768u);
    EXPECT_EQ(std::vector<std::uint8_t>(flash.rgb_palette.end() - 3, flash.rgb_palette.end()),
              (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_TRUE(flash.has_phys);
    auto [last, last_error] = read_png(dir + "/" + names.back());
    ASSERT_EQ(last_error, "");
    EXPECT_TRUE(all_pixels_are(last, 0));
}

std::vector<std::string> golden_lines() {
    std::ifstream in(INTRO_GOLDEN);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// What an archivist gets on disk is what the show presented: every file decodes to the indices
// and colours the golden record holds for that presentation, and a key cuts the run where the
// timeline says.
TEST(IntroRun, FramesOnDiskAreTheRecordedShow) {
    const auto golden = golden_lines();
    ASSERT_EQ(golden.size(), 795u);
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
        EXPECT_EQ(run.out, intro::closing_text);
        ASSERT_EQ(names_in(scratch / "f").size(), r.frames);
        if (r.frames != 795) continue;
        for (std::size_t n = 1; n <= r.frames; ++n) {
            auto [png, error] = read_png(scratch / ("f/" + frame_name(n)));
            ASSERT_EQ(error, "") << n;
            const show_recording::FrameHashes hashes{
                show_recording::fnv1a(png.pixels.data(), png.pixels.size()),
                show_recording::fnv1a(png.rgb_palette.data(), png.rgb_palette.size())};
            ASSERT_EQ(show_recording::line(n, hashes), golden[n - 1]);
        }
    }
}

TEST(IntroRun, ADirectoryWithFramesIsRefusedBeforeTheShow) {
    ScratchDir scratch;
    std::ofstream(scratch / "frame-00001.png") << "an earlier run";
    Outcome run = run_intro({"--frames", scratch.path()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "") << "no show, so no closing text";
    EXPECT_EQ(run.err, "intro: '" + scratch.path().string() +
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
    EXPECT_EQ(run.err, "intro: '" + scratch / "file" + "' is not a directory\n");
}

TEST(IntroRun, AFrameThatCannotBeWrittenEndsTheShowWithStatusOne) {
    ScratchDir scratch;
    // Every frame file is larger than this: its palette alone is 768 bytes.
    Outcome run = run_intro({"--frames", scratch.path()}, Setup::limit(512));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, intro::closing_text) << "shutdown still runs";
    EXPECT_EQ(run.err,
              "intro: cannot write '" + scratch / "frame-00001.png" + "': File too large\n");
    EXPECT_TRUE(names_in(scratch.path()).empty()) << "no partial file left";
}

TEST(IntroRun, AMissingPictureLeavesNoFramesDirectoryBehind) {
    ScratchDir scratch;
    Outcome run = run_intro({"--frames", scratch / "new"}, Setup::in(scratch.path()));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Tiedosto intro.pcx puuttuu!!");
    EXPECT_FALSE(std::filesystem::exists(scratch / "new"));
}

TEST(IntroRun, AClosingTextThatCannotBeWrittenIsAnError) {
    ScratchDir scratch;
    Outcome run = run_intro({"--frames", scratch / "f"}, Setup::output_to("/dev/full"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "intro: cannot write the closing text to standard output\n");
}

TEST(IntroRun, AUsageErrorEndsWithStatusTwo) {
    Outcome run = run_intro({"--fps", "fast"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("intro: invalid value 'fast' for '--fps'")) << run.err;
}

} // namespace
