// The video recorder, read back with libavcodec: the lossless files are the show frame by frame
// and tick by tick to their containers' precision, the shared copy is close to it at 1600x1200,
// and a video that cannot be written whole is not left behind at all.
#include "intro/driver/content.h"
#include "intro/driver/intro.h"
#include "intro/hosts/common/files.h"
#include "intro/hosts/recorder/recorder.h"
#include "intro/hosts/settings.h"
#include "intro/pc/gentle.h"
#include "intro/pc/machine.h"
#include "intro/pc/pc.h"
#include "intro/pc/process.h"

#include "../driver/show_recording.h"
#include "intro_process.h"
#include "recorded_show.h"
#include "scratch_dir.h"
#include "video_reader.h"

#include <gtest/gtest.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using hosts_test::contents;
using hosts_test::DecodedFrame;
using hosts_test::names_in;
using hosts_test::Outcome;
using hosts_test::Ratio;
using hosts_test::read_video;
using hosts_test::record_show;
using hosts_test::run_intro;
using hosts_test::ScratchDir;
using hosts_test::Setup;
using hosts_test::Shown;
using hosts_test::SmallFileSystem;
using hosts_test::VideoInfo;
using hosts_test::whole_show;
using hosts_test::widened;

// One refresh lasts 1796/125875 s, about 14.27 ms. Numerator and denominator stay whole numbers so
// that expected timestamps can be worked out without floating-point error; the double below serves
// only the comparisons that allow a tolerance.
constexpr long long tick_num = pc::refresh_rate_denominator; // a refresh is 1796/125875 s
constexpr long long tick_den = pc::refresh_rate_numerator;
constexpr double tick_seconds = double(tick_num) / tick_den;

// A refresh's start in a time base of 1/den s, rounded to the nearest as muxers do.
long long in_time_base(long long refresh, long long den) {
    // Adding half the divisor before the truncating division rounds to nearest, for refreshes of
    // zero or more. Refresh 1 at den 1000 gives (3592000 + 125875) / 251750 = 14, and refresh 3
    // gives 43. With den equal to tick_den the half falls away and the result is exactly refresh *
    // 1796.
    return (2 * refresh * tick_num * den + tick_den) / (2 * tick_den);
}

void expect_shown_at_4_by_3(const VideoInfo& v) {
    // Cross-multiplied, so the ratio is compared in whole numbers: 320x200 at 5:6 gives 320*5*3 =
    // 4800 and 200*6*4 = 4800. The scaled 960x400 at 5:9 gives 14400 on both sides.
    EXPECT_EQ(v.width * v.sample_aspect.num * 3, v.height * v.sample_aspect.den * 4)
        << v.width << "x" << v.height << " at " << v.sample_aspect.num << ":"
        << v.sample_aspect.den;
}

TEST(Video, LosslessFilesHoldEveryFrameExactlyAtTheirContainersPrecision) {
    // whole_show() is empty when the show differs from the golden record, so this has to stop the
    // test before the clip below takes iterators 435 and 440 into it.
    ASSERT_EQ(whole_show().size(), std::size_t(intro::full_run_shown));
    const std::vector<Shown> cut = record_show(1);
    const std::vector<Shown> cut_at_once = record_show(0);
    // Presentations 436 to 440 (5:40 on), timed from the first of them.
    std::vector<Shown> clip(whole_show().begin() + 435, whole_show().begin() + 440);
    // The clip holds copies, so shifting their refreshes leaves the shared record as it was. The
    // first one becomes refresh 0, because a clip's timestamps start at zero and not at its place
    // in the show.
    for (Shown& s : clip) s.refresh -= whole_show()[435].refresh;
    const struct {
        const char* name;
        std::vector<std::string> options;
        // A reference, so a row copies no frames; the vectors it is bound to must outlive the
        // table, as the locals above and the static whole show do.
        const std::vector<Shown>& show;
        long long time_base_den; // Matroska keeps milliseconds, QuickTime the ticks
        int scale_x, scale_y;
        // The shape of one stored pixel. At native scale it is the screen pixel's 5:6; at 3x2 each
        // screen pixel is cut into 3 across and 2 down, so 5/6 * 2/3 = 5/9.
        Ratio aspect;
    } cases[] = {
        {"show.mkv", {}, whole_show(), 1000, 1, 1, {5, 6}},
        {"show.mov", {}, whole_show(), tick_den, 1, 1, {5, 6}},
        {"cut.mkv", {"--key-after", "1"}, cut, 1000, 1, 1, {5, 6}},
        {"large.MKV", {"--key-after", "0", "--scale", "3x2"}, cut_at_once, 1000, 3, 2, {5, 9}},
        {"clip.mov", {"--at", "5:40", "--until", "440"}, clip, tick_den, 1, 1, {5, 6}},
    };
    // Checked apart from the files, since both the recording and the expectation are cut by the
    // same key: if the key did nothing, they would still agree with each other.
    ASSERT_EQ(cut.size(), 106u) << "as --frames cuts it";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so that the listing below can demand exactly one name: the
        // video is there, and no temporary file beside it.
        ScratchDir scratch;
        std::vector<std::string> args{"--video", scratch / c.name};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome run = run_intro(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, intro::original_content().closing);
        EXPECT_EQ(run.err, "") << "no progress bar when stderr is not a terminal";
        EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{c.name});

        // The callback only counts, and the check comes after the read. A video that is wrong
        // throughout then gives one message naming the first bad frame, not one for each frame.
        std::size_t wrong = 0, first_wrong = 0;
        VideoInfo v = read_video(scratch / c.name, [&](std::size_t i, const DecodedFrame& f) {
            // Frames past the expected end have nothing to be compared with; the check on the
            // number of timestamps reports them.
            if (i >= c.show.size()) return;
            const auto expected = widened(c.show[i], c.scale_x, c.scale_y);
            // The sizes are compared before the bytes, so memcmp never runs past the end of either
            // buffer. A frame that came without RGB counts as wrong.
            if (f.rgb == nullptr || std::size_t(f.width) * f.height * 3 != expected.size() ||
                std::memcmp(f.rgb, expected.data(), expected.size()) != 0) {
                if (wrong++ == 0) first_wrong = i;
            }
        });
        ASSERT_EQ(v.error, "");
        EXPECT_EQ(v.codec, "ffv1");
        EXPECT_EQ(v.width, 320 * c.scale_x);
        EXPECT_EQ(v.height, 200 * c.scale_y);
        EXPECT_EQ(v.sample_aspect.num, c.aspect.num);
        EXPECT_EQ(v.sample_aspect.den, c.aspect.den);
        expect_shown_at_4_by_3(v);
        // This must stop the test on a mismatch, as the loop below reads a timestamp for every
        // frame of the show.
        ASSERT_EQ(v.timestamps.size(), c.show.size());
        EXPECT_EQ(wrong, 0u) << "frames differ from the show, the first is frame "
                             << first_wrong + 1;
        // The timestamps are bare counts of this unit, so the unit is settled before they are
        // compared: refresh 3 is 43 in the Matroska file and 3 * 1796 = 5388 in the QuickTime one.
        ASSERT_EQ(v.time_base.num, 1);
        ASSERT_EQ(v.time_base.den, c.time_base_den);
        for (std::size_t i = 0; i < c.show.size(); ++i)
            ASSERT_EQ(v.timestamps[i], in_time_base(c.show[i].refresh, c.time_base_den))
                << "frame " << i + 1;
        // The last frame stays up for one refresh after it appears, hence the + 1: a video of a
        // single frame at refresh 0 lasts 14.27 ms, not nothing.
        const double shown_for = double(c.show.back().refresh + 1) * tick_seconds;
        EXPECT_NEAR(v.duration, shown_for, 0.001);
        EXPECT_NEAR(double(v.frame_rate.num) / v.frame_rate.den, pc::refresh_hz, 0.01);
    }
}

// With --gentle the lossless file holds the show in the gentle colours, frame for frame, and no
// quarter of its picture changes by the limit from a frame to any of the next three.
TEST(Video, GentleFilesHoldTheShowInTheGentleColoursThatNeverFlash) {
    ASSERT_EQ(whole_show().size(), std::size_t(intro::full_run_shown));
    // A copy, because whole_show() is shared by all the tests. Only the palettes are replaced, by
    // one Gentle object that is given the frames in show order; the pixels stay the same.
    std::vector<Shown> gentle = whole_show();
    pc::Gentle soften;
    for (Shown& s : gentle) s.palette = soften.soften(s.pixels.data(), s.palette);
    ScratchDir scratch;
    Outcome run = run_intro({"--video", scratch / "gentle.mkv", "--gentle"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t wrong = 0;
    // Starts with one entry of zero luminance, standing for a black screen before the show. Frame
    // n, counted from 1, is therefore shown[n], and the first frame is itself held against black.
    std::vector<pc::Quarters> shown{pc::Quarters{}};
    VideoInfo v = read_video(scratch / "gentle.mkv", [&](std::size_t i, const DecodedFrame& f) {
        // A frame without RGB adds nothing to `shown`, so the size check after the read fails for
        // it.
        if (i >= gentle.size() || f.rgb == nullptr) return;
        const auto expected = widened(gentle[i], 1, 1);
        if (std::size_t(f.width) * f.height * 3 != expected.size() ||
            std::memcmp(f.rgb, expected.data(), expected.size()) != 0)
            ++wrong;
        // The picture's quarters from its colours alone, as a viewer sees them.
        pc::Quarters q{};
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const std::uint8_t* c = f.rgb + (std::size_t(y) * f.width + x) * 3;
                // The index is 0 and 1 for the upper left and right, 2 and 3 for the lower: x =
                // 200, y = 50 in a 320x200 frame goes to 1. Each pixel adds its luminance divided
                // by the 16000 pixels of a quarter, so the sum ends as the quarter's mean.
                q[std::size_t((y >= f.height / 2) * 2 + (x >= f.width / 2))] +=
                    pc::relative_luminance({c[0], c[1], c[2]}) / (f.width * f.height / 4.0);
            }
        shown.push_back(q);
    });
    ASSERT_EQ(v.error, "");
    // Guards the indexing below as well as the count: one entry for each frame and the black one
    // in front.
    ASSERT_EQ(shown.size(), gentle.size() + 1);
    EXPECT_EQ(wrong, 0u);
    // Each frame is held against those up to gentle_reach before it, not just its neighbour, so a
    // change spread over several frames is caught too. The k <= i bound stops at the black entry:
    // frame 2 is compared with 1 and 0 only.
    for (std::size_t i = 1; i < shown.size(); ++i)
        for (std::size_t k = 1; k <= std::size_t(pc::gentle_reach) && k <= i; ++k)
            ASSERT_LT(pc::luminance_change(shown[i - k], shown[i]), pc::gentle_limit)
                << "frame " << i << " against " << i - k;
}

// An RGB frame as H.264 players take it: BT.709 YUV in studio range, chroma subsampled 2x2,
// made by libswscale from the exact frame.
class Yuv420 {
  public:
    // Width and height must be even, since the two chroma planes have half of each. At 1600x1200
    // the planes are 1600x1200, 800x600 and 800x600.
    Yuv420(int width, int height) : width_(width), height_(height) {
        // Input and output have the same size, so only the format changes; the area filter decides
        // how each 2x2 block of chroma is brought down to one sample.
        scaler_ = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                                 SWS_AREA | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr,
                                 nullptr);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        // The 1 marks the RGB side as full range and the first 0 the YUV side as studio range;
        // then come brightness 0 and contrast and saturation of 1.0 in 16.16 fixed point. Left at
        // its defaults, libswscale would convert with the BT.601 matrix, and even a perfect video
        // would measure as off in colour.
        sws_setColorspaceDetails(scaler_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
        for (int i = 0; i < 3; ++i) {
            const int w = i == 0 ? width : width / 2, h = i == 0 ? height : height / 2;
            planes_[i].resize(std::size_t(w) * h);
        }
    }
    ~Yuv420() { sws_freeContext(scaler_); }
    // The object owns the scaler, and a copy would free the same context a second time.
    Yuv420(const Yuv420&) = delete;
    Yuv420& operator=(const Yuv420&) = delete;

    // The PSNR of the decoded frame against `rgb`, over every sample of the three planes.
    double psnr(const std::vector<std::uint8_t>& rgb, const DecodedFrame& decoded) {
        const std::uint8_t* in[4] = {rgb.data()};
        const int in_stride[4] = {width_ * 3};
        std::uint8_t* out[4] = {planes_[0].data(), planes_[1].data(), planes_[2].data()};
        const int out_stride[4] = {width_, width_ / 2, width_ / 2};
        sws_scale(scaler_, in, in_stride, 0, height_, out, out_stride);
        double squares = 0;
        std::size_t samples = 0;
        for (int i = 0; i < 3; ++i) {
            // The planes made here have no padding, so their stride is also their width.
            const int w = out_stride[i], h = i == 0 ? height_ : height_ / 2;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // The decoded plane is walked by its own stride, which can be longer than the
                    // row because decoders pad their lines; using w for both would drift further
                    // off with every row.
                    const double d =
                        double(decoded.planes[i][std::ptrdiff_t(y) * decoded.strides[i] + x]) -
                        planes_[i][std::size_t(y) * w + x];
                    squares += d * d;
                }
            // Over the three planes this comes to 1600 * 1200 * 1.5 = 2880000 samples, so luma
            // weighs four times as much as either chroma plane.
            samples += std::size_t(w) * h;
        }
        // An exact frame has no error to divide by; infinity ranks it above every frame that has
        // one.
        if (squares == 0) return INFINITY;
        // The peak squared over the mean squared error, in decibels: a mean squared error of 1
        // gives 48.1 dB, and the 40 dB asked for below allows about 6.5, an error of some 2.5
        // levels in 255.
        return 10 * std::log10(255.0 * 255.0 * double(samples) / squares);
    }

  private:
    int width_, height_;
    // Owned: made in the constructor and freed in the destructor.
    SwsContext* scaler_ = nullptr;
    std::vector<std::uint8_t> planes_[3];
};

TEST(Video, TheSharedCopyIsCloseToTheShowAt1600x1200AndTheProgressBarGoesAway) {
    const std::vector<Shown>& show = whole_show();
    ASSERT_EQ(show.size(), std::size_t(intro::full_run_shown));
    ScratchDir scratch;
    hosts_test::Setup on_terminal;
    // The bar is drawn only when standard error is a terminal, so the program is given one here;
    // the lossless test checks the silence without it.
    on_terminal.stderr_on_terminal = true;
    Outcome run = run_intro({"--video", scratch / "show.mp4"}, on_terminal);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, intro::original_content().closing);
    // Redrawn in place, and wiped at the end.
    EXPECT_TRUE(run.err.starts_with("\rvelmoran: [")) << run.err;
    EXPECT_NE(run.err.find("/795 frames"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("x real time"), std::string::npos) << run.err;
    // The escape clears the rest of the line after each redraw, so a shorter bar leaves no tail of
    // a longer one.
    EXPECT_NE(run.err.find(" left\033[K"), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("\r\033[K")) << run.err;
    // A newline would leave a copy of the bar on the screen that the final wipe cannot reach.
    EXPECT_EQ(run.err.find('\n'), std::string::npos) << run.err;

    double worst = INFINITY;
    std::size_t worst_frame = 0;
    // One converter for the whole video, so the scaler and its planes are not set up again for
    // each of the 795 frames.
    Yuv420 exact(1600, 1200);
    VideoInfo v = read_video(scratch / "show.mp4", [&](std::size_t i, const DecodedFrame& f) {
        // psnr() trusts the frame's size, so one of another size must not reach it. Skipping it
        // hides nothing, as the width and height are checked after the read.
        if (i >= show.size() || f.width != 1600 || f.height != 1200) return;
        const double p = exact.psnr(widened(show[i], 5, 6), f);
        if (p < worst) {
            worst = p;
            worst_frame = i;
        }
    });
    ASSERT_EQ(v.error, "");
    EXPECT_EQ(v.codec, "h264");
    EXPECT_EQ(v.pixel_format, "yuv420p");
    EXPECT_EQ(v.colour_space, "bt709");
    EXPECT_EQ(v.width, 1600);
    EXPECT_EQ(v.height, 1200);
    EXPECT_EQ(v.sample_aspect.num, v.sample_aspect.den) << "square pixels";
    expect_shown_at_4_by_3(v);
    ASSERT_EQ(v.timestamps.size(), show.size());
    ASSERT_EQ(v.time_base.num, 1);
    ASSERT_EQ(v.time_base.den, tick_den);
    // At this time base a refresh is exactly 1796 units, so there is no rounding to allow for,
    // unlike Matroska's milliseconds.
    for (std::size_t i = 0; i < show.size(); ++i)
        ASSERT_EQ(v.timestamps[i], show[i].refresh * tick_num) << "frame " << i + 1;
    EXPECT_NEAR(v.shown_until, double(show.back().refresh + 1) * tick_seconds, tick_seconds / 2);
    EXPECT_NEAR(double(v.frame_rate.num) / v.frame_rate.den, pc::refresh_hz, 0.01);
    // The worst frame is judged, not the average, so a single bad frame cannot hide among hundreds
    // of good ones.
    EXPECT_GT(worst, 40.0) << "frame " << worst_frame + 1;
    RecordProperty("worst_psnr_db", std::to_string(worst));
}

// The recorder opened in-process on a machine of its own, at `fps` on the virtual clock.
struct Recording {
    // When open_video refuses, it leaves `host` empty and the constructor stops there with
    // `machine` and `use` null. A test must therefore check `error` before it presents anything.
    Recording(const hosts::Settings& settings) {
        error = hosts::open_video(settings.video, settings.machine, host).error;
        if (!host) return;
        machine = std::make_unique<pc::Machine>(std::move(host),
                                                pc::MachineOptions{settings.machine.fps, {}});
        // The pc:: calls that follow take no machine, so this one has to be put in use before the
        // mode is set. Mode 0x13 is the 320x200 one with 256 colours; going back to text mode 3 is
        // how the tests end the video and have it put in place.
        use = std::make_unique<pc::UseMachine>(*machine);
        pc::bios_set_mode(0x13);
    }
    std::string error;
    std::unique_ptr<pc::Host> host;
    std::unique_ptr<pc::Machine> machine;
    // Declared last so that it is destroyed first: the machine stops being the one in use before
    // it goes away itself.
    std::unique_ptr<pc::UseMachine> use;
};

// Everything but the name keeps its default, so a test that wants to replace a file, or another
// rate, sets that itself.
hosts::Settings video_settings(const std::string& target) {
    hosts::Settings settings;
    settings.video.file = target;
    return settings;
}

void present_colour(std::uint8_t index) {
    // Every pixel gets the same palette index, so one pixel of a decoded frame is enough to tell
    // which presentation it came from.
    std::memset(pc::video_memory(), index, pc::video_memory_size);
    pc::frame_presented();
}

// Above the refresh rate, a frame replaced before the next retrace never reached the monitor:
// the video keeps the one that did. --force lets the video replace an earlier file.
TEST(Video, KeepsWhatTheMonitorShowedAndReplacesAFileWhenForced) {
    ScratchDir scratch;
    const std::string target = scratch / "fast.mkv";
    std::ofstream(target) << "an earlier video";
    hosts::Settings settings = video_settings(target);
    settings.video.force = true;
    // Two presentations to a refresh, so every second one is replaced before it could be seen.
    settings.machine.fps = 2 * pc::refresh_hz;
    {
        Recording recording(settings);
        ASSERT_EQ(recording.error, "");
        for (int n = 1; n <= 7; ++n) {
            present_colour(static_cast<std::uint8_t>(n));
        }
        pc::bios_set_mode(3);
        // Asked while the recording still exists, after the mode change has finished the video: a
        // failure to write would show here as host_failed.
        ASSERT_EQ(recording.machine->stopped(), pc::Stop::none);
    }
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"fast.mkv"});
    // Presented at 0, 1/2, 1, 3/2 ... refreshes: the monitor showed the 1st, 3rd, 5th and 7th.
    std::vector<pc::Rgb> seen;
    // The first pixel stands for the frame, as present_colour fills the whole screen with one
    // colour.
    VideoInfo v = read_video(target, [&](std::size_t, const DecodedFrame& f) {
        seen.push_back({f.rgb[0], f.rgb[1], f.rgb[2]});
    });
    ASSERT_EQ(v.error, "");
    ASSERT_EQ(v.timestamps.size(), 4u);
    // Refreshes 0 to 3 fall at 0, 14.27, 28.54 and 42.81 ms, each rounded to the nearest.
    EXPECT_EQ(v.timestamps, (std::vector<long long>{0, 14, 29, 43})) << "milliseconds";
    // A second VGA put into the same mode supplies the colours that mode starts with, so the
    // expected values are not written out by hand.
    pc::Vga vga;
    vga.set_mode(0x13);
    const pc::Palette bios = vga.palette();
    EXPECT_EQ(seen, (std::vector<pc::Rgb>{bios[1], bios[3], bios[5], bios[7]}));
}

TEST(Video, TargetsThatCannotBeWrittenAreRefusedBeforeTheShow) {
    ScratchDir scratch;
    std::ofstream(scratch / "old.mkv") << "an earlier video";
    std::filesystem::create_directory(scratch / "folder.mkv");
    // Links to a device and to nothing: the first can be opened for writing but is no file to
    // replace, and the second takes up its name although nothing exists behind it.
    std::filesystem::create_symlink("/dev/null", scratch / "null.mkv");
    std::filesystem::create_symlink("nowhere.mkv", scratch / "dangling.mkv");
    std::filesystem::create_directory(scratch / "folder.gif");
    const std::string endings =
        "a video file's name ends in .mkv (lossless archive), .mov (lossless archive with exact "
        "timestamps), .mp4 (H.264 for sharing), .apng (looping picture, every frame exact), "
        ".webp (looping picture, every frame exact) or .gif (looping picture, every second frame "
        "exact)";
    const struct {
        std::string target;
        // Set for the folders and the device, to show that --force does not get past them; without
        // it they could be refused just for being there.
        bool force;
        double fps;
        std::string error;
    } cases[] = {
        {scratch / "old.mkv", false, pc::refresh_hz,
         "'" + scratch / "old.mkv" + "' already exists; --force replaces it"},
        {scratch / "dangling.mkv", false, pc::refresh_hz,
         "'" + scratch / "dangling.mkv" + "' already exists; --force replaces it"},
        {scratch / "folder.mkv", true, pc::refresh_hz,
         "'" + scratch / "folder.mkv" + "' is a directory"},
        {scratch / "folder.gif", true, pc::refresh_hz,
         "'" + scratch / "folder.gif" + "' is a directory"},
        {scratch / "null.mkv", true, pc::refresh_hz,
         "'" + scratch / "null.mkv" + "' is not a regular file"},
        {scratch / "show.avi", false, pc::refresh_hz,
         "cannot write '" + scratch / "show.avi" + "': " + endings},
        {scratch / "show", false, pc::refresh_hz,
         "cannot write '" + scratch / "show" + "': " + endings},
        {scratch / "no/show.mkv", false, pc::refresh_hz,
         "cannot write '" + scratch / "no/show.mkv" + "': No such file or directory"},
        {"/proc/show.mp4", false, pc::refresh_hz,
         "cannot write '/proc/show.mp4': No such file or directory"},
        {scratch / "fast.mkv", false, 0,
         "cannot write '" + scratch / "fast.mkv" +
             "': --fps 0 leaves no time between frames; leave --fps out"},
        {scratch / "fast.webp", false, 0,
         "cannot write '" + scratch / "fast.webp" +
             "': --fps 0 leaves no time between frames; leave --fps out"},
    };
    // All cases share one folder, so the same listing after each shows that a refusal neither
    // creates nor removes anything, and the old video's contents show that it was not emptied.
    for (const auto& c : cases) {
        hosts::Settings settings = video_settings(c.target);
        settings.video.force = c.force;
        settings.machine.fps = c.fps;
        std::unique_ptr<pc::Host> host;
        EXPECT_EQ(hosts::open_video(settings.video, settings.machine, host).error, c.error);
        EXPECT_EQ(host, nullptr);
        EXPECT_EQ(names_in(scratch.path()),
                  (std::vector<std::string>{"dangling.mkv", "folder.gif", "folder.mkv", "null.mkv",
                                            "old.mkv"}))
            << c.target;
        EXPECT_EQ(contents(scratch / "old.mkv"), "an earlier video");
    }
}

// Forced, the name itself is replaced: a link goes, and the file it led to stays as it was.
TEST(Video, ForcedALinkIsReplacedNotTheFileItLeadsTo) {
    // One link leads to a file and one to nothing. For the second, the listing also shows that no
    // nowhere.mkv was made by writing through the link.
    for (const char* leads_to : {"earlier.mkv", "nowhere.mkv"}) {
        SCOPED_TRACE(leads_to);
        ScratchDir scratch;
        std::ofstream(scratch / "earlier.mkv") << "an earlier video";
        const std::string target = scratch / "link.mkv";
        std::filesystem::create_symlink(leads_to, target);
        hosts::Settings settings = video_settings(target);
        settings.video.force = true;
        {
            Recording recording(settings);
            ASSERT_EQ(recording.error, "");
            present_colour(1);
            pc::bios_set_mode(3);
            EXPECT_EQ(recording.machine->stopped(), pc::Stop::none);
        }
        EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"earlier.mkv", "link.mkv"}));
        // symlink_status looks at the name itself; plain status would follow a link and call it a
        // regular file as well.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
        EXPECT_EQ(read_video(target).timestamps.size(), 1u);
        EXPECT_EQ(contents(scratch / "earlier.mkv"), "an earlier video");
    }
}

// Any name the system allows: the file being written has no name of its own, or a short one.
TEST(Video, NamesAsLongAsTheSystemAllowsAreWritten) {
    // The usual limit for a name is 255 bytes. At these lengths a temporary name made by adding a
    // suffix such as ".partial-1234-0" to the target's would be too long to create, even though
    // the target itself is allowed.
    for (std::size_t length : {248, 250, 255}) {
        ScratchDir scratch;
        const std::string name = std::string(length - 4, 'n') + ".mkv";
        {
            Recording recording(video_settings(scratch / name));
            ASSERT_EQ(recording.error, "") << length;
            present_colour(1);
            pc::bios_set_mode(3);
            EXPECT_EQ(recording.machine->stopped(), pc::Stop::none) << length;
        }
        EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{name}) << length;
    }
}

// A name on the command line is a file however it looks: FFmpeg is never given one to open,
// so no folder named like a protocol sends the video elsewhere, MP4's +faststart included.
TEST(Video, ANameIsAFileWhateverProtocolItLooksLike) {
    const std::vector<Shown> cut = record_show(0);
    // These names are relative, because a leading folder would hide the protocol; the program is
    // therefore run inside the scratch folder.
    for (const std::string target :
         {"pipe:1/show.mkv", "pipe:1/show.mp4", "file:x/show.mkv", "file:x/show.mp4"}) {
        SCOPED_TRACE(target);
        ScratchDir scratch;
        // The folder x is there to be written to by mistake: "file:x/show.mkv" read as a protocol
        // means x/show.mkv, and without the folder that mistake would only be a failed open.
        for (const char* dir : {"pipe:1", "file:x", "x"})
            std::filesystem::create_directory(scratch / dir);
        // The program looks for its picture in the current folder, which is the scratch folder
        // here.
        std::filesystem::copy_file(INTRO_PICTURE, scratch / "intro.pcx");
        Outcome run = run_intro({"--video", target, "--key-after", "0"}, Setup::in(scratch.path()));
        ASSERT_EQ(run.status, 0) << run.err;
        // To FFmpeg "pipe:1" is standard output, so a video sent there would turn up in this text.
        EXPECT_EQ(run.out, intro::original_content().closing) << "nothing more on standard output";
        EXPECT_EQ(run.err, "");
        const std::filesystem::path path(target);
        EXPECT_EQ(names_in(scratch / path.parent_path().string()),
                  std::vector<std::string>{path.filename().string()});
        EXPECT_TRUE(names_in(scratch / "x").empty());
        const VideoInfo v = read_video(scratch / target);
        EXPECT_EQ(v.error, "");
        EXPECT_EQ(v.timestamps.size(), cut.size());
    }
}

// Where the file system makes no unnamed files, the file has a short hidden name with the
// process id until it is placed. Either way it is never placed over a name that is there
// unless replacing, and one never placed goes.
TEST(Video, APendingFileTakesItsNameOnlyWhenPlaced) {
    // The flag asks for a file without a name or for the hidden-name way, so both are tested even
    // where the file system can do the first.
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "hidden name");
        ScratchDir scratch;
        std::ofstream(scratch / "taken") << "earlier";
        const std::string hidden = ".video.partial-" + std::to_string(::getpid()) + "-0";
        const auto while_pending =
            unnamed ? std::vector<std::string>{"taken"} : std::vector<std::string>{hidden, "taken"};
        {
            hosts::PendingFile file;
            ASSERT_EQ(file.open(scratch.path(), unnamed), 0);
            EXPECT_EQ(names_in(scratch.path()), while_pending);
            ASSERT_EQ(::write(file.fd(), "new", 3), 3);
            EXPECT_EQ(file.sync(), 0);
            // A refused place() does not use the file up: the next line puts the same file, with
            // its contents, under a free name.
            EXPECT_EQ(file.place(scratch / "taken", false), EEXIST);
            EXPECT_EQ(file.place(scratch / "placed", false), 0);
        }
        EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"placed", "taken"}));
        EXPECT_EQ(contents(scratch / "placed"), "new");
        EXPECT_EQ(contents(scratch / "taken"), "earlier");
        {
            hosts::PendingFile file;
            ASSERT_EQ(file.open(scratch.path(), unnamed), 0);
            // Never placed, so the file must go when the object does, at the end of this block.
            ASSERT_EQ(::write(file.fd(), "abandoned", 9), 9);
        }
        EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"placed", "taken"}));
        {
            hosts::PendingFile file;
            ASSERT_EQ(file.open(scratch.path(), unnamed), 0);
            ASSERT_EQ(::write(file.fd(), "newer", 5), 5);
            EXPECT_EQ(file.place(scratch / "taken", true), 0);
        }
        EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"placed", "taken"}));
        EXPECT_EQ(contents(scratch / "taken"), "newer");
    }
}

TEST(Video, AContainerOrEncoderTheLibrariesLackIsRefused) {
    ScratchDir scratch;
    const struct {
        hosts::VideoFormat format;
        std::string error;
    } cases[] = {
        {{".mp4", "", "mp4", "libx999", false, 5, 6},
         "the installed FFmpeg has no libx999 encoder"},
        {{".mkv", "", "reel-to-reel", "ffv1", true, 1, 1},
         "the installed FFmpeg cannot write reel-to-reel files"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<pc::Host> host;
        // open_video_as is given the format directly, so the target needs no known ending and a
        // format can name an encoder or container that does not exist.
        EXPECT_EQ(
            hosts::open_video_as(video_settings(scratch / "v").video, {}, c.format, host).error,
            "cannot write '" + scratch / "v" + "': " + c.error);
        EXPECT_TRUE(names_in(scratch.path()).empty());
    }
}

// The one failure that can only come at the end: the name was taken while the show ran.
TEST(Video, AFileThatAppearsMeanwhileIsLeftAloneUnlessForced) {
    for (bool force : {false, true}) {
        ScratchDir scratch;
        const std::string target = scratch / "v.mkv";
        hosts::Settings settings = video_settings(target);
        settings.video.force = force;
        Recording recording(settings);
        ASSERT_EQ(recording.error, "");
        present_colour(1);
        // Written after the recorder has accepted the free name and before the video is finished,
        // so the clash can only be found when the file is placed.
        std::ofstream(target) << "another video";
        // Captured around the mode change alone, as that is where the video is finished and the
        // message printed.
        testing::internal::CaptureStderr();
        pc::bios_set_mode(3);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"v.mkv"});
        if (force) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(recording.machine->stopped(), pc::Stop::none);
            EXPECT_EQ(read_video(target).timestamps.size(), 1u);
        } else {
            EXPECT_EQ(err, "velmoran: cannot write '" + target +
                               "': it appeared meanwhile; --force replaces it\n");
            EXPECT_EQ(recording.machine->stopped(), pc::Stop::host_failed);
            EXPECT_EQ(contents(target), "another video");
        }
    }
}

TEST(Video, AReadOnlyFileSystemIsRefusedBeforeTheShow) {
    ScratchDir scratch;
    // Declared after the scratch folder it is mounted on, so it is destroyed before that folder.
    SmallFileSystem fs(scratch.path(), "ro,size=64k");
    if (!fs.mounted()) GTEST_SKIP() << "needs root to mount a read-only file system";
    std::unique_ptr<pc::Host> host;
    EXPECT_EQ(hosts::open_video(video_settings(scratch / "v.mkv").video, {}, host).error,
              "cannot write '" + scratch / "v.mkv" + "': Read-only file system");
}

// The show runs on, shutdown prints the closing text, the run ends with status 1 and one
// line, and there is no file, finished or not.
void expect_failure_leaves_nothing(const ScratchDir& scratch, const std::string& target,
                                   const Setup& setup, const std::string& reason) {
    // The target is new and its folder can be written to, so opening succeeds and the failure
    // comes from a later write. The closing text shows that the program still ended in its normal
    // way.
    Outcome run = run_intro({"--video", target}, setup);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, intro::original_content().closing);
    EXPECT_EQ(run.err, "velmoran: cannot write '" + target + "': " + reason + "\n");
    EXPECT_TRUE(names_in(scratch.path()).empty());
}

TEST(Video, AFileSizeLimitMidRunLeavesNoFile) {
    // Both containers, as they are written differently: the MP4 is rearranged at the end to put
    // its index first, while the Matroska file is not.
    for (const char* name : {"v.mkv", "v.mp4"}) {
        ScratchDir scratch;
        expect_failure_leaves_nothing(scratch, scratch / name, Setup::limit(200000),
                                      "File too large");
    }
}

TEST(Video, AFullDiskMidRunLeavesNoFile) {
    ScratchDir scratch;
    SmallFileSystem fs(scratch.path(), "size=1m");
    if (!fs.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
    expect_failure_leaves_nothing(scratch, scratch / "v.mkv", {}, "No space left on device");
}

TEST(Video, ASignalStopsTheShowAndLeavesNoFile) {
    ScratchDir scratch;
    const std::string target = scratch / "v.mkv";
    {
        Recording recording(video_settings(target));
        ASSERT_EQ(recording.error, "");
        present_colour(1);
        pc::install_stop_signals();
        std::raise(SIGINT);
        // The signal is raised between two frames, so another presentation follows before the
        // machine is asked whether it stopped.
        present_colour(2);
        // The handlers belong to the whole test process, so the defaults are put back before the
        // checks; otherwise later tests, and Ctrl+C on the test run, would meet them too.
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        EXPECT_EQ(recording.machine->stopped(), pc::Stop::signal);
        testing::internal::CaptureStderr();
        pc::bios_set_mode(3);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "velmoran: the show was stopped; '" + target + "' was not written\n");
    }
    EXPECT_TRUE(names_in(scratch.path()).empty());
}

// The most bytes a file in `dir` that process `pid` has open holds, whether it has a name or
// not (an unnamed one shows in /proc as "DIR/#inode (deleted)").
long long bytes_open_in(pid_t pid, const std::string& dir) {
    long long most = 0;
    // The process may end or close a file while its folder in /proc is being read. With an error
    // code, a folder or link that is gone is passed over and does not throw.
    std::error_code ec;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
        const std::string to = std::filesystem::read_symlink(fd.path(), ec).string();
        struct stat st{};
        // The slash keeps a folder whose name merely begins the same from matching. stat goes
        // through the /proc entry and not the path it shows, so it reaches the open file even when
        // that has no name.
        if (!ec && to.starts_with(dir + "/") && ::stat(fd.path().c_str(), &st) == 0)
            most = std::max<long long>(most, st.st_size);
    }
    return most;
}

// Sends `sig` once frames are going into the video in `dir`: the show is on.
std::function<void(pid_t)> signal_while_writing(const std::string& dir, int sig) {
    // Captured by value, since the function runs after this one has returned and its arguments are
    // gone.
    return [dir, sig](pid_t pid) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Looks every 5 ms until 300000 bytes are in the file, which only frames can account for.
        // After 60 s the signal is sent anyway, so a program that writes nothing does not hang the
        // test.
        while (std::chrono::steady_clock::now() < give_up && bytes_open_in(pid, dir) < 300000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(pid, sig);
    };
}

// SIGTERM to the real program in the middle of a long recording.
TEST(Video, TerminatingTheProgramLeavesNoFile) {
    ScratchDir scratch;
    const std::string target = scratch / "v.mp4";
    hosts_test::Setup setup;
    setup.while_running = signal_while_writing(scratch.path(), SIGTERM);
    Outcome run = run_intro({"--video", target}, setup);
    // 143, the status a shell gives for a process ended by SIGTERM; here the program returns it
    // itself, after its closing text and message.
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_EQ(run.out, intro::original_content().closing);
    EXPECT_EQ(run.err, "velmoran: the show was stopped; '" + target + "' was not written\n");
    EXPECT_TRUE(names_in(scratch.path()).empty());
}

// SIGKILL cannot be caught: the video being written has no name, so nothing is left; a
// partial file of a process that is gone (from a file system that cannot make unnamed files)
// is removed by the next run into the folder, which says so, and lookalikes and the files of
// live processes stay.
TEST(Video, AKilledRunLeavesNothingAndTheNextRemovesWhatOthersLeft) {
    ScratchDir scratch;
    const std::string target = scratch / "v.mkv";
    hosts_test::Setup killing;
    killing.while_running = signal_while_writing(scratch.path(), SIGKILL);
    EXPECT_EQ(run_intro({"--video", target}, killing).status, -1) << "killed";
    EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{});

    // A child that exits at once and is waited for yields the id of a process that no longer
    // exists. It leaves by _exit so that it does not run the test program's exit handlers or flush
    // its buffered output a second time.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // Each name misses the pattern in one way: a process that is alive (this test), an id that is
    // not a number, no number at the end, no leading dot, and a recorded frame's partial file
    // instead of a video's.
    const std::vector<std::string> kept{".video.partial-" + std::to_string(::getpid()) + "-0",
                                        ".video.partial-x-0",
                                        ".video.partial-" + std::to_string(gone) + "-",
                                        "video.partial-" + std::to_string(gone) + "-0",
                                        ".frame-00001.png.partial-" + std::to_string(gone) + "-0"};
    for (const std::string& name : kept) std::ofstream(scratch / name) << "kept";
    std::ofstream(scratch / (".video.partial-" + std::to_string(gone) + "-0")) << "stale";
    Outcome run = run_intro({"--video", target, "--key-after", "0"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "velmoran: removed 1 partial video file left in '" +
                           scratch.path().string() + "' by a run that was killed\n");
    std::vector<std::string> expected = kept;
    expected.push_back("v.mkv");
    // names_in gives its names in order, so the expected list is sorted the same way before they
    // are compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(scratch.path()), expected);
}

TEST(Video, AMissingPictureLeavesNoFile) {
    ScratchDir scratch;
    // The scratch folder is empty, so there is no picture to find there. The exact text also fixes
    // the order: the show's own line first, then the program's explanation with the folder it
    // looked in.
    Outcome run = run_intro({"--video", scratch / "v.mkv"}, Setup::in(scratch.path()));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Tiedosto intro.pcx puuttuu!!\nvelmoran: no intro.pcx in the current folder ('" +
                  scratch.path().string() +
                  "'); run it where intro.pcx is, or install the program (cmake "
                  "--install), which then uses its own copy\n");
    EXPECT_TRUE(names_in(scratch.path()).empty());
}

} // namespace
