// What every host in the table must do, whatever it is: play the whole show (and keep all its
// frames where it keeps frames), print the closing text after the display is gone, let a key
// cut the run as on the PC, and end at once on Ctrl-C with the closing text still printed.
// A host without a case here fails the test: a new host adds its case beside its row.
#include "intro/driver/content.h"
#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/hosts/host_table.h"
#include "intro/pc/machine.h"
#include "intro/pc/process.h"
#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include "../driver/show_recording.h"
#include "scratch_dir.h"
#include "video_reader.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

using hosts_test::ScratchDir;

// Presentations of a full run, and of a run cut by a key right after scene 6's first frame.
constexpr long full_run = 795;
constexpr long key_after = 559;
constexpr long shown_after_key = 561;
constexpr long quit_after = 30;

// How the test drives one host of the table.
struct HostCase {
    const char* name;
    // "" when the host can run here, else why not (the test is then skipped, saying why).
    std::function<std::string()> unavailable;
    // Settings that point the host at `scratch`.
    std::function<void(hosts::Settings&, const ScratchDir& scratch)> aim;
    // Frames the host kept in `scratch`; null for a host that keeps nothing.
    std::function<long(const ScratchDir& scratch)> kept;
    // The host keeps a run whole or not at all (one video file), so nothing after Ctrl-C.
    bool whole_or_nothing = false;
};

long count_files(const std::string& dir, const std::string& prefix) {
    long n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().starts_with(prefix)) ++n;
    return n;
}

// A pseudo-terminal of 80x25 cells on standard output while a terminal host is opened, its
// output read away as a terminal would take it.
class PtyOnStdout {
  public:
    PtyOnStdout() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave < 0) return;
        winsize size{25, 80, 0, 0};
        ioctl(slave, TIOCSWINSZ, &size);
        saved_stdout_ = dup(STDOUT_FILENO);
        dup2(slave, STDOUT_FILENO);
        close(slave);
        reader_ = std::thread([fd = master_] {
            char buffer[4096];
            while (read(fd, buffer, sizeof buffer) > 0) {}
        });
    }
    ~PtyOnStdout() {
        if (saved_stdout_ >= 0) {
            dup2(saved_stdout_, STDOUT_FILENO); // the last slave closes: the reader sees the end
            close(saved_stdout_);
        }
        if (reader_.joinable()) reader_.join();
        if (master_ >= 0) close(master_);
    }
    PtyOnStdout(const PtyOnStdout&) = delete;
    PtyOnStdout& operator=(const PtyOnStdout&) = delete;

  private:
    int master_ = -1;
    int saved_stdout_ = -1;
    std::thread reader_;
};
std::unique_ptr<PtyOnStdout> terminal_pty;

const HostCase cases[] = {
    {"window",
     [] {
         return std::getenv("DISPLAY") == nullptr ? std::string("no DISPLAY (ctest runs this "
                                                                "test under a virtual X server)")
                                                  : std::string();
     },
     [](hosts::Settings&, const ScratchDir&) {}, nullptr},
    {"frames", [] { return std::string(); },
     [](hosts::Settings& s, const ScratchDir& scratch) { s.frames.dir = scratch / "frames"; },
     [](const ScratchDir& scratch) { return count_files(scratch / "frames", "frame-"); }},
    {"terminal", [] { return std::string(); },
     [](hosts::Settings&, const ScratchDir&) {
         setenv("TERM", "xterm-256color", 1);
         terminal_pty.reset();
         terminal_pty = std::make_unique<PtyOnStdout>();
     },
     [](const ScratchDir&) {
         terminal_pty.reset(); // the host is gone: standard output as it was
         return -1L;           // keeps nothing
     }},
    {"video", [] { return std::string(); },
     [](hosts::Settings& s, const ScratchDir& scratch) {
         s.video.file = scratch / "show.mkv";
         s.machine.fps = pc::refresh_hz; // a video's frames need time between them
     },
     [](const ScratchDir& scratch) {
         if (!std::filesystem::exists(scratch / "show.mkv")) return 0L;
         auto video = hosts_test::read_video(scratch / "show.mkv");
         return video.error.empty() ? static_cast<long>(video.timestamps.size()) : -2L;
     },
     true},
};

const HostCase* case_for(const hosts::HostEntry& entry) {
    for (const HostCase& c : cases)
        if (std::strcmp(c.name, entry.name) == 0) return &c;
    return nullptr;
}

// Forwards to the host under test, counting what it is shown, and presses Ctrl-C right after
// the given presentation.
class Watched final : public pc::Host {
  public:
    Watched(std::unique_ptr<pc::Host> host, std::optional<long> interrupt_after)
        : host_(std::move(host)), interrupt_after_(interrupt_after) {}
    pc::Status display_on() override { return host_->display_on(); }
    pc::Status display_off(bool cut_short) override {
        off_ = true;
        return host_->display_off(cut_short);
    }
    pc::Status show(const pc::Frame& frame) override {
        if (off_) ++shown_after_off_;
        ++shown_;
        pc::Status s = host_->show(frame);
        if (interrupt_after_ && shown_ == *interrupt_after_) std::raise(SIGINT);
        return s;
    }
    pc::Input poll() override { return host_->poll(); }
    bool real_time() const override { return host_->real_time(); }
    void idle(double seconds) override { host_->idle(seconds); }

    long shown_ = 0;
    long shown_after_off_ = 0;
    bool off_ = false;

  private:
    std::unique_ptr<pc::Host> host_;
    std::optional<long> interrupt_after_;
};

struct Outcome {
    long shown = 0;
    long kept = -1; // -1: the host keeps nothing
    std::string output;
    pc::Stop stop = pc::Stop::none;
    std::string error;
};

// One run of the whole show on the host, in-process, unpaced, as the executable runs it.
Outcome run_on(const hosts::HostEntry& entry, const HostCase& c, std::optional<long> key,
               std::optional<long> interrupt) {
    ScratchDir scratch;
    hosts::Settings settings;
    settings.host = &entry;
    settings.machine = {0.0, key};
    c.aim(settings, scratch);
    Outcome outcome;
    std::unique_ptr<pc::Host> opened;
    std::unique_ptr<music::Source> no_music;
    if (pc::Status s = entry.open(settings, no_music, opened); !s.ok()) {
        outcome.error = s.error;
        return outcome;
    }

    intro::reset_globals(); // what a new process starts with
    {
        auto watched = std::make_unique<Watched>(std::move(opened), interrupt);
        Watched& seen = *watched;
        pc::Machine machine(std::move(watched), settings.machine);
        pc::UseMachine use(machine);
        pc::install_stop_signals();
        show_recording::CapturedStdout out;
        intro::main();
        outcome.output = out.take();
        outcome.shown = seen.shown_;
        outcome.stop = machine.stopped();
        EXPECT_TRUE(seen.off_) << "the display went off before the closing text";
        EXPECT_EQ(seen.shown_after_off_, 0) << "frames after the display went off";
    }
    if (c.kept) outcome.kept = c.kept(scratch);
    std::signal(SIGINT, SIG_DFL);
    intro::reset_globals(); // what the process end would release, for the cases that follow
    return outcome;
}

class Conformance : public ::testing::TestWithParam<const hosts::HostEntry*> {
  protected:
    void SetUp() override {
        ASSERT_EQ(::chdir(INTRO_SOURCE_DIR), 0) << "the picture is read from the source tree";
        case_ = case_for(*GetParam());
        ASSERT_NE(case_, nullptr) << "host '" << GetParam()->name
                                  << "' has no case in conformance_test.cpp";
        if (std::string why = case_->unavailable(); !why.empty()) GTEST_SKIP() << why;
    }
    const HostCase* case_ = nullptr;
};

TEST_P(Conformance, PlaysTheWholeShowThenPrintsTheClosingText) {
    Outcome o = run_on(*GetParam(), *case_, std::nullopt, std::nullopt);
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.shown, full_run);
    if (o.kept >= 0) {
        EXPECT_EQ(o.kept, full_run) << "frames kept";
    }
    EXPECT_EQ(o.output, intro::original_content().closing);
    EXPECT_EQ(o.stop, pc::Stop::none);
}

TEST_P(Conformance, AKeyCutsTheRunAsOnThePc) {
    Outcome o = run_on(*GetParam(), *case_, key_after, std::nullopt);
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.shown, shown_after_key);
    if (o.kept >= 0) {
        EXPECT_EQ(o.kept, shown_after_key) << "frames kept";
    }
    EXPECT_EQ(o.output, intro::original_content().closing);
}

TEST_P(Conformance, CtrlCEndsAtOnceWithTheClosingText) {
    Outcome o = run_on(*GetParam(), *case_, std::nullopt, quit_after);
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.shown, quit_after) << "no frame after the interrupt";
    if (o.kept >= 0) {
        EXPECT_EQ(o.kept, case_->whole_or_nothing ? 0 : quit_after) << "frames kept";
    }
    EXPECT_EQ(o.output, intro::original_content().closing);
    EXPECT_EQ(o.stop, pc::Stop::signal);
}

std::vector<const hosts::HostEntry*> every_host() {
    std::vector<const hosts::HostEntry*> all;
    for (const hosts::HostEntry& e : hosts::host_table()) all.push_back(&e);
    return all;
}

INSTANTIATE_TEST_SUITE_P(EveryHost, Conformance, ::testing::ValuesIn(every_host()),
                         [](const auto& info) { return std::string(info.param->name); });

} // namespace
