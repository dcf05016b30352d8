// The machine: the keyboard buffer, the virtual clock with its retrace signal and frame pacing,
// and the ways a show is stopped.
#include "intro/pc/machine.h"
#include "intro/pc/pc.h"
#include "intro/pc/process.h"
#include "intro/video/video.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using pc::Machine;
using pc::MachineOptions;
using pc::Stop;

constexpr double frame_seconds = 1.0 / pc::refresh_hz;

// A headless host that remembers what it was shown and told, and answers polls as scripted.
struct Log {
    std::vector<double> frame_times;
    std::vector<long> frame_numbers;
    int displays_on = 0, displays_off = 0;
    pc::Input next_input;
    bool refuse_frames = false;
};

class Recorder final : public pc::Host {
  public:
    explicit Recorder(Log& log) : log_(log) {}
    pc::Status display_on() override {
        ++log_.displays_on;
        return {};
    }
    pc::Status display_off(bool /*cut_short*/) override {
        ++log_.displays_off;
        return {};
    }
    pc::Status show(const pc::Frame& frame) override {
        if (log_.refuse_frames) return pc::failed("disk on fire");
        log_.frame_times.push_back(frame.time);
        log_.frame_numbers.push_back(frame.number);
        return {};
    }
    pc::Input poll() override { return std::exchange(log_.next_input, {}); }
    bool real_time() const override { return false; }

  private:
    Log& log_;
};

class MachineTest : public ::testing::Test {
  protected:
    void start(MachineOptions options) {
        use_.reset();
        machine_.reset();
        log_ = {};
        machine_ = std::make_unique<Machine>(std::make_unique<Recorder>(log_), options);
        use_ = std::make_unique<pc::UseMachine>(*machine_);
    }
    void TearDown() override {
        use_.reset();
        machine_.reset();
    }
    Log log_;
    std::unique_ptr<Machine> machine_;
    std::unique_ptr<pc::UseMachine> use_;
};

TEST_F(MachineTest, AWaitingKeyStaysWaitingUntilRead) {
    start({0.0, {}});
    EXPECT_FALSE(pc::bios_key_waiting());
    machine_->press_key();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(pc::bios_key_waiting());
    pc::dos_read_key();
    EXPECT_FALSE(pc::bios_key_waiting());
}

TEST_F(MachineTest, TheKeyboardBufferHoldsFifteenKeystrokes) {
    start({0.0, {}});
    log_.next_input.keys = 20;
    EXPECT_TRUE(pc::bios_key_waiting());
    EXPECT_EQ(machine_->keys_waiting(), 15);
}

TEST_F(MachineTest, ReadingAKeyHeadlessWithNoneWaitingReturns) {
    start({0.0, {}});
    pc::dos_read_key(); // no key can ever come: waiting for one would hang the run
    EXPECT_FALSE(pc::bios_key_waiting());
}

TEST_F(MachineTest, KeyAfterArrivesRightAfterThatPresentation) {
    for (long n : {1L, 3L}) {
        start({0.0, n});
        for (long shown = 0; shown < n; ++shown) {
            EXPECT_FALSE(pc::bios_key_waiting()) << "n=" << n << " after " << shown;
            pc::frame_presented();
        }
        EXPECT_TRUE(pc::bios_key_waiting()) << "n=" << n;
        EXPECT_EQ(machine_->keys_waiting(), 1);
        pc::frame_presented();
        EXPECT_EQ(machine_->keys_waiting(), 1) << "one key, not one a frame";
    }
}

TEST_F(MachineTest, KeyAfterZeroIsWaitingBeforeTheFirstTest) {
    start({0.0, 0L});
    EXPECT_TRUE(pc::bios_key_waiting());
}

TEST_F(MachineTest, RetraceWaitReturnsAtTheStartOfTheNextRetrace) {
    start({0.0, {}});
    // Time 0 is the first line of a retrace: the wait lets it pass and returns at the next.
    ASSERT_NE(pc::inp(pc::port_input_status) & pc::status_retrace, 0);
    intro::wvr();
    EXPECT_NEAR(machine_->now(), frame_seconds, 1e-9);
    intro::wvr(); // called inside that retrace

    EXPECT_NEAR(machine_->now(), 2 * frame_seconds, 1e-9);
    // From the middle of the display period the wait ends at the retrace coming up.
    pc::delay(5);
    intro::wvr();
    EXPECT_NEAR(machine_->now(), 3 * frame_seconds, 1e-9);
}

TEST_F(MachineTest, TheRetraceLastsTwoScanlines) {
    start({0.0, {}});
    constexpr double line = 800.0 / 25175000.0;
    intro::wvr();
    double start = machine_->now();
    while (pc::inp(pc::port_input_status) & pc::status_retrace) {}
    EXPECT_NEAR(machine_->now() - start, 2 * line, 1e-9);
}

TEST_F(MachineTest, PacingAdvancesTheClockOnePeriodAFrame) {
    start({50.0, {}});
    for (int i = 0; i < 4; ++i) pc::frame_presented();
    ASSERT_EQ(log_.frame_times.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(log_.frame_times[i], 0.02 * i, 1e-12) << i;
    EXPECT_EQ(log_.frame_numbers, (std::vector<long>{1, 2, 3, 4}));
}

TEST_F(MachineTest, PacingStartsTheBeatAgainAfterALongPause) {
    start({50.0, {}});
    pc::frame_presented();
    pc::delay(30); // more than a period late
    pc::frame_presented();
    pc::delay(10); // within the period: the beat holds
    pc::frame_presented();
    ASSERT_EQ(log_.frame_times.size(), 3u);
    EXPECT_NEAR(log_.frame_times[1], 0.030, 1e-12);
    EXPECT_NEAR(log_.frame_times[2], 0.050, 1e-12);
}

TEST_F(MachineTest, UnpacedFramesTakeNoTime) {
    start({0.0, {}});
    for (int i = 0; i < 3; ++i) pc::frame_presented();
    pc::delay(30);
    pc::frame_presented();
    EXPECT_EQ(log_.frame_times, (std::vector<double>{0.0, 0.0, 0.0, 0.030}));
}

TEST_F(MachineTest, TheDisplayFollowsTheMode) {
    start({0.0, {}});
    pc::bios_set_mode(0x13);
    EXPECT_EQ(log_.displays_on, 1);
    pc::bios_set_mode(3);
    EXPECT_EQ(log_.displays_off, 1);
}

TEST_F(MachineTest, ClosingTheDisplayStopsTheShowAndShutdownStillRuns) {
    start({50.0, {}});
    pc::bios_set_mode(0x13);
    pc::frame_presented();
    log_.next_input.quit = true;
    double before = machine_->now();
    pc::frame_presented();
    EXPECT_EQ(machine_->stopped(), Stop::closed);
    EXPECT_EQ(log_.frame_times.size(), 1u) << "no frame after the close";
    EXPECT_TRUE(pc::bios_key_waiting()) << "the scenes see a key and wind down";
    pc::delay(30);
    intro::wvr();
    EXPECT_EQ(machine_->now(), before) << "waits return at once";
    pc::bios_set_mode(0x13);
    EXPECT_EQ(log_.displays_on, 1) << "no display comes back";
    pc::bios_set_mode(3);
    EXPECT_EQ(log_.displays_off, 1);
}

TEST_F(MachineTest, AFrameTheHostCannotKeepStopsTheShowWithItsError) {
    start({0.0, {}});
    log_.refuse_frames = true;
    testing::internal::CaptureStderr();
    pc::frame_presented();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "velmoran: disk on fire\n");
    EXPECT_EQ(machine_->stopped(), Stop::host_failed);
    log_.refuse_frames = false;
    pc::frame_presented();
    EXPECT_TRUE(log_.frame_times.empty());
}

TEST_F(MachineTest, ASignalStopsTheShowAtTheNextCall) {
    start({0.0, {}});
    pc::frame_presented();
    pc::install_stop_signals();
    std::raise(SIGTERM); // noted by the handler, not obeyed
    pc::frame_presented();
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    EXPECT_EQ(machine_->stopped(), Stop::signal);
    EXPECT_EQ(machine_->stop_signal(), SIGTERM);
    EXPECT_EQ(log_.frame_times.size(), 1u);
}

TEST_F(MachineTest, AHostAskingForASignalStopsTheShowAsTheSignalWould) {
    start({0.0, {}});
    pc::frame_presented();
    log_.next_input.signal = SIGINT; // Ctrl+C in a window
    pc::frame_presented();
    EXPECT_EQ(machine_->stopped(), Stop::signal);
    EXPECT_EQ(machine_->stop_signal(), SIGINT);
    EXPECT_EQ(log_.frame_times.size(), 1u);
}

// A wall-clock host that shows the closing text when it is asked to, polled from a script of
// inputs (then nothing, forever).
class Holder final : public pc::Host {
  public:
    Holder(bool shows, std::vector<pc::Input> script, std::string& shown, int& polls)
        : shows_(shows), script_(std::move(script)), shown_(shown), polls_(polls) {}
    pc::Status show(const pc::Frame& /*frame*/) override { return {}; }
    bool show_text(std::string_view text) override {
        if (shows_) shown_ = text;
        return shows_;
    }
    pc::Input poll() override {
        const auto n = static_cast<std::size_t>(polls_++);
        return n < script_.size() ? script_[n] : pc::Input{};
    }
    bool real_time() const override { return true; }
    void idle(double /*seconds*/) override {}

  private:
    bool shows_;
    std::vector<pc::Input> script_;
    std::string& shown_;
    int& polls_;
};

// The hold after the show: the key that cut the show short is not the viewer's answer; a
// fresh key, a closed display or a signal ends it; a host that shows no text is not waited on.
TEST(MachineHold, WaitsForAFreshKeyAClosedDisplayOrASignal) {
    const struct {
        const char* what;
        bool shows;
        std::vector<pc::Input> script;
        int polls; // until the hold returns
        Stop stop;
    } cases[] = {
        {"a fresh key", true, {{}, {}, {1, false}}, 3, Stop::none},
        {"the display closed", true, {{}, {0, true}}, 2, Stop::closed},
        {"Ctrl+C", true, {{0, false, SIGINT}}, 1, Stop::signal},
        {"a host without a text screen", false, {}, 0, Stop::none},
    };
    for (const auto& c : cases) {
        std::string shown;
        int polls = 0;
        Machine machine(std::make_unique<Holder>(c.shows, c.script, shown, polls));
        machine.press_key(); // the show's own key, still waiting
        machine.hold("Kiitokset:\n");
        EXPECT_EQ(polls, c.polls) << c.what;
        EXPECT_EQ(machine.stopped(), c.stop) << c.what;
        EXPECT_EQ(shown, c.shows ? "Kiitokset:\n" : "") << c.what;
    }
    // After a show cut short by a stop, nothing is held.
    std::string shown;
    int polls = 0;
    Machine stopped(std::make_unique<Holder>(true, std::vector<pc::Input>{}, shown, polls));
    stopped.stop(Stop::closed);
    stopped.hold("text");
    EXPECT_EQ(shown, "");
}

// A signal the machine does not take within half a second (the process is stuck in a call
// that does not return) ends the process as the signal's default action does; one it takes
// leaves it to the show's own end.
TEST_F(MachineTest, ASignalNotTakenInTimeEndsTheProcess) {
    start({0.0, {}});
    EXPECT_EXIT(
        {
            pc::install_stop_signals();
            std::raise(SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(3)); // stuck, never polling
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(
        {
            pc::install_stop_signals();
            std::raise(SIGTERM);
            pc::frame_presented();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            std::_Exit(machine_->stopped() == Stop::signal ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Starved (its CPU taken by two busy processes, itself at nice 19), a process that works on
// without looking for a few seconds is not ended: the time it waits for the CPU is not time it
// could have taken the signal in.
TEST_F(MachineTest, AStarvedProcessIsNotEndedByTheDeadline) {
    start({0.0, {}});
    EXPECT_EXIT(
        {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(::sched_getcpu(), &one);
            ::sched_setaffinity(0, sizeof one, &one);
            for (int i = 0; i < 2; ++i) {
                if (::fork() == 0) {
                    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                    volatile bool spinning = true;
                    while (spinning) {}
                }
            }
            errno = 0;
            if (::nice(19) == -1 && errno != 0) std::_Exit(2);
            pc::install_stop_signals();
            std::raise(SIGTERM);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (std::chrono::steady_clock::now() < until) {} // working, never looking
            std::_Exit(pc::take_stop_signal() == SIGTERM ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
