// The show driven by a host that cannot block, as a browser page drives it: the page's event
// loop owns control, and the show runs only between its own waits, each of which hands control
// back (Host::idle). In the browser, emscripten's Asyncify unwinds the show's stack at a wait
// and rewinds it later; here the show runs on a thread that only ever runs while the loop waits
// for it, which is the same hand-over. The whole show must come out frame for frame as recorded.
#include "show_recording.h"

#include "intro/driver/content.h"
#include "intro/driver/intro.h"
#include "intro/pc/machine.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Control passes between the event loop and the show; exactly one of them runs at a time.
class HandOver {
  public:
    // Loop: let the show run until it waits again or ends. False once it has ended.
    bool resume() {
        std::unique_lock lock(mutex_);
        if (ended_) return false;
        show_runs_ = true;
        turn_.notify_all();
        turn_.wait(lock, [&] { return !show_runs_; });
        return !ended_;
    }
    // Show: give control back to the loop, and wait for it to come back.
    void yield() {
        std::unique_lock lock(mutex_);
        show_runs_ = false;
        turn_.notify_all();
        turn_.wait(lock, [&] { return show_runs_; });
    }
    // Show: the first turn, before anything runs.
    void wait_for_start() {
        std::unique_lock lock(mutex_);
        turn_.wait(lock, [&] { return show_runs_; });
    }
    void end() {
        std::unique_lock lock(mutex_);
        ended_ = true;
        show_runs_ = false;
        turn_.notify_all();
    }
    bool show_runs() {
        std::unique_lock lock(mutex_);
        return show_runs_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable turn_;
    bool show_runs_ = false;
    bool ended_ = false;
};

// Keeps the newest frame for the loop to draw and yields at every wait, on the virtual clock.
class YieldingHost final : public pc::Host {
  public:
    YieldingHost(HandOver& hand_over, std::vector<std::string>& lines, bool& ran_out_of_turn)
        : hand_over_(hand_over), lines_(lines), ran_out_of_turn_(ran_out_of_turn) {}

    pc::Status show(const pc::Frame& frame) override {
        if (!hand_over_.show_runs()) ran_out_of_turn_ = true;
        lines_.push_back(show_recording::line(static_cast<std::size_t>(frame.number),
                                              show_recording::hashes_of(frame)));
        return {};
    }
    bool real_time() const override { return false; }
    void idle(double /*seconds*/) override { hand_over_.yield(); }

  private:
    HandOver& hand_over_;
    std::vector<std::string>& lines_;
    bool& ran_out_of_turn_;
};

TEST(YieldingHost, TheEventLoopDrivesTheWholeShowToTheRecordedFrames) {
    std::ifstream file(INTRO_GOLDEN);
    ASSERT_TRUE(file) << "no golden record at " << INTRO_GOLDEN;
    std::vector<std::string> want;
    for (std::string l; std::getline(file, l);) want.push_back(l);

    const auto saved_dir = std::filesystem::current_path();
    ASSERT_EQ(::chdir(std::filesystem::path(INTRO_PICTURE).parent_path().c_str()), 0);
    intro::reset_globals(); // what a new process starts with

    HandOver hand_over;
    std::vector<std::string> lines;
    bool ran_out_of_turn = false;
    std::string output;
    {
        // Paced at the VGA's rate, so that every frame waits, as on the page.
        pc::Machine machine(std::make_unique<YieldingHost>(hand_over, lines, ran_out_of_turn));
        pc::UseMachine use(machine);
        show_recording::CapturedStdout out;
        std::thread show([&] {
            hand_over.wait_for_start();
            intro::main();
            hand_over.end();
        });

        // The event loop: one turn a tick; at most one new frame may have come each turn.
        long turns = 0;
        std::size_t seen = 0;
        bool at_most_one_frame_a_turn = true;
        while (hand_over.resume()) {
            ++turns;
            if (lines.size() > seen + 1) at_most_one_frame_a_turn = false;
            seen = lines.size();
        }
        show.join();
        output = out.take();
        EXPECT_GE(turns, static_cast<long>(want.size())) << "the loop had control every frame";
        EXPECT_TRUE(at_most_one_frame_a_turn);
    }
    EXPECT_FALSE(ran_out_of_turn) << "the show ran while the loop had control";
    EXPECT_EQ(output, intro::original_content().closing);

    ASSERT_EQ(lines.size(), want.size()) << "presentations";
    for (std::size_t n = 0; n < want.size(); ++n)
        ASSERT_EQ(lines[n], want[n]) << "first frame that differs";

    intro::reset_globals(); // the picture, and the frame buffer shutdown freed
    std::filesystem::current_path(saved_dir);
}

} // namespace
