// The headless host: frames on disk exactly as presented, and a directory it may not use or
// that fills up in the middle of a run.
#include "intro/hosts/common/files.h"
#include "intro/hosts/host_table.h"
#include "intro/pc/machine.h"
#include "intro/pc/pc.h"
#include "intro/pc/process.h"

#include "png_reader.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using hosts_test::names_in;
using hosts_test::read_png;
using hosts_test::ScratchDir;
using hosts_test::SmallFileSystem;

// The frames host opened on `dir`: "" or why not.
std::string open_frames_in(const std::string& dir, std::unique_ptr<pc::Host>& host,
                           unsigned encoders = 0) {
    hosts::Settings settings;
    settings.host = hosts::find_host("frames");
    settings.frames.dir = dir;
    settings.frames.encoders = encoders;
    std::unique_ptr<music::Source> no_music;
    return settings.host->open(settings, no_music, host).error;
}

std::string open_error(const std::string& dir) {
    std::unique_ptr<pc::Host> host;
    return open_frames_in(dir, host);
}

// A machine writing into `dir`, with the show's mode set.
struct HeadlessRun {
    explicit HeadlessRun(const std::string& dir, unsigned encoders = 0) {
        std::unique_ptr<pc::Host> host;
        error = open_frames_in(dir, host, encoders);
        if (host) {
            machine = std::make_unique<pc::Machine>(std::move(host), pc::MachineOptions{0.0, {}});
            use = std::make_unique<pc::UseMachine>(*machine);
            pc::bios_set_mode(0x13);
        }
    }
    std::string error;
    std::unique_ptr<pc::Machine> machine;
    std::unique_ptr<pc::UseMachine> use;
};

void fill_with_noise(std::uint8_t* pixels, unsigned seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < pc::video_memory_size; ++i) pixels[i] = static_cast<std::uint8_t>(random());
}

TEST(Frames, EveryFrameIsStoredAsPresented) {
    ScratchDir scratch;
    std::string dir = scratch / "out"; // made on the way
    HeadlessRun run(dir);
    ASSERT_EQ(run.error, "");

    std::vector<std::vector<std::uint8_t>> shown;
    std::vector<pc::Palette> palettes;
    for (int n = 0; n < 3; ++n) {
        std::uint8_t* vram = pc::video_memory();
        fill_with_noise(vram, n);
        pc::outp(pc::port_dac_write_index, static_cast<std::uint8_t>(n * 50));
        for (int b = 0; b < 30; ++b) pc::outp(pc::port_dac_data, static_cast<std::uint8_t>(b + n));
        if (n == 2) pc::outp(pc::port_pixel_mask, 0x7F);
        shown.emplace_back(vram, vram + pc::video_memory_size);
        palettes.push_back(run.machine->vga().palette());
        pc::frame_presented();
    }
    pc::bios_set_mode(0x03); // the writers finish
    ASSERT_EQ(run.machine->stopped(), pc::Stop::none);
    EXPECT_EQ(names_in(dir),
              (std::vector<std::string>{"frame-00001.png", "frame-00002.png", "frame-00003.png"}));
    for (int n = 0; n < 3; ++n) {
        auto [png, error] = read_png(dir + "/frame-0000" + std::to_string(n + 1) + ".png");
        ASSERT_EQ(error, "");
        EXPECT_EQ(png.pixels, shown[n]) << n;
        ASSERT_EQ(png.rgb_palette.size(), 768u);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(png.rgb_palette[3 * i], palettes[n][i].r) << n << " " << i;
            ASSERT_EQ(png.rgb_palette[3 * i + 1], palettes[n][i].g) << n << " " << i;
            ASSERT_EQ(png.rgb_palette[3 * i + 2], palettes[n][i].b) << n << " " << i;
        }
        EXPECT_TRUE(png.has_phys);
    }
}

TEST(Frames, ADirectoryHoldingFramesIsRefusedAndLeftAlone) {
    const struct {
        std::vector<std::string> files;
        std::string named; // "" when the directory may be used
    } cases[] = {
        {{"frame-00001.png"}, "frame-00001.png"},
        {{"frame-00002.png", "frame-00001.png", "notes.txt"}, "frame-00001.png and 1 more"},
        {{"frame-old.png"}, "frame-old.png"},
        {{"notes.txt", "frame-00001.txt", "myframe-00001.png", ".frame-00001.png"}, ""},
    };
    for (const auto& c : cases) {
        ScratchDir scratch;
        for (const auto& f : c.files) std::ofstream(scratch / f) << f;
        std::string error = open_error(scratch.path());
        if (c.named.empty()) {
            EXPECT_EQ(error, "") << c.files[0];
        } else {
            EXPECT_EQ(error, "'" + scratch.path().string() + "' already holds frames (" + c.named +
                                 "); remove them or choose another directory");
        }
        auto names = c.files;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names_in(scratch.path()), names) << "nothing added or removed";
        for (const auto& f : c.files) {
            std::ifstream in(scratch / f);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), f);
        }
    }
}

TEST(Frames, APathThatCannotHoldFramesIsRefused) {
    ScratchDir scratch;
    std::ofstream(scratch / "file") << "x";
    const struct {
        std::string dir, error;
    } cases[] = {
        {scratch / "file", "'" + scratch / "file" + "' is not a directory"},
        {scratch / "file/sub",
         "cannot create directory '" + scratch / "file/sub" + "': Not a directory"},
        // /proc takes no files, not even from root.
        {"/proc/1", "cannot write in '/proc/1': No such file or directory"},
        {"/proc/intro-frames",
         "cannot create directory '/proc/intro-frames': No such file or directory"},
    };
    for (const auto& c : cases) EXPECT_EQ(open_error(c.dir), c.error);
}

TEST(Frames, AReadOnlyFileSystemIsRefusedUpFront) {
    ScratchDir scratch;
    SmallFileSystem fs(scratch.path(), "ro,size=64k");
    if (!fs.mounted()) GTEST_SKIP() << "needs root to mount a read-only file system";
    EXPECT_EQ(open_error(scratch.path()),
              "cannot write in '" + scratch.path().string() + "': Read-only file system");
}

// From the second frame on, noise that does not compress, every frame is too large for where
// it goes: the show stops with the reason for the first of them, however the writers shared
// them out, the first frame stays, and nothing half-written is left.
void expect_stop_at_second_frame(const std::string& dir, const std::string& reason,
                                 unsigned encoders = 0) {
    HeadlessRun run(dir, encoders);
    ASSERT_EQ(run.error, "");
    pc::frame_presented(); // black: small
    testing::internal::CaptureStderr();
    for (unsigned n = 2; n <= 40 && run.machine->stopped() == pc::Stop::none; ++n) {
        fill_with_noise(pc::video_memory(), n);
        pc::frame_presented();
    }
    pc::bios_set_mode(0x03); // the writers finish; a failure not yet reported is now
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.machine->stopped(), pc::Stop::host_failed);
    EXPECT_EQ(err, "velmoran: cannot write '" + dir + "/frame-00002.png': " + reason + "\n");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"frame-00001.png"});
    pc::frame_presented();
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"frame-00001.png"}) << "stopped for good";
}

TEST(Frames, AFullDiskMidRunStopsTheShow) {
    ScratchDir scratch;
    SmallFileSystem fs(scratch.path(), "size=64k");
    if (!fs.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
    // One writer: writers sharing a disk fill it in whatever order they run, so with several
    // the first frame may be the one that finds it full.
    expect_stop_at_second_frame(scratch.path(), "No space left on device", 1);
}

TEST(Frames, AFileSizeLimitMidRunStopsTheShow) {
    ScratchDir scratch;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    rlimit small = before;
    small.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    expect_stop_at_second_frame(scratch.path(), "File too large");
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
}

TEST(Frames, ASignalStopsAHeadlessRunBeforeTheNextFrame) {
    ScratchDir scratch;
    HeadlessRun run(scratch.path());
    ASSERT_EQ(run.error, "");
    pc::frame_presented();
    pc::install_stop_signals();
    std::raise(SIGINT);
    pc::frame_presented();
    pc::bios_set_mode(0x03);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    EXPECT_EQ(run.machine->stopped(), pc::Stop::signal);
    EXPECT_EQ(run.machine->stop_signal(), SIGINT);
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"frame-00001.png"});
}

// Only what the run made goes, the deepest first, and only while it is empty: a folder that
// was there stays, and so does one that something else was put in, with all above it.
TEST(Frames, TheFoldersARunMadeGoAgainAndNoOthers) {
    ScratchDir scratch;
    std::filesystem::create_directory(scratch / "there");
    {
        hosts::MadeDirectories made;
        ASSERT_EQ(made.make(scratch / "there/a/b/c"), 0);
        std::ofstream(scratch / "there/a/kept") << "not the run's";
    }
    EXPECT_EQ(names_in(scratch / "there/a"), std::vector<std::string>{"kept"})
        << "c, then b, went; a, which holds a file, stays";
    {
        hosts::MadeDirectories made;
        ASSERT_EQ(made.make(scratch / "new/x/"), 0) << "a trailing slash";
        EXPECT_TRUE(made.any());
        hosts::MadeDirectories again;
        EXPECT_EQ(again.make(scratch / "new/x"), 0);
        EXPECT_FALSE(again.any()) << "nothing new to make";
        EXPECT_EQ(again.make(scratch / "there/a/kept/d"), ENOTDIR);
    }
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"there"});
}

} // namespace
