// The window's presentation schedule against simulated displays: the whole show's frames, paced
// as the machine paces them on the wall clock, presented on displays of 60, 70.086, 75 and
// 144 Hz whose presents wait for the vertical blank (or, without vsync, do not).
#include "intro/hosts/window/presenter.h"
#include "intro/pc/hardware.h"

#include "../driver/show_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// When each presentation of the whole show comes, on the show's clock.
struct Stamp {
    double time;
    long long refresh;
};

const std::vector<Stamp>& show_stamps() {
    static const std::vector<Stamp> stamps = [] {
        std::vector<Stamp> s;
        show_recording::run_show(
            INTRO_SOURCE_DIR "/intro.pcx", {},
            [&](const pc::Frame& f) { s.push_back({f.time, f.refresh}); }, pc::refresh_hz);
        return s;
    }();
    return stamps;
}

// A display refreshing at `hz` from `phase` seconds on; with vsync, a present returns at the
// first vertical blank after it is called.
struct Display {
    double hz;
    double phase;
    bool vsync;
    double blank_after(double t) const {
        double k = std::floor((t - phase) * hz) + 1;
        return phase + k / hz;
    }
};

// What a run showed: the frame on the screen at each vertical blank (1 for the first frame),
// how far past its wait the machine was kept at worst, and when the last frame went up.
struct Played {
    std::vector<long> at_blank;
    double worst_overrun = 0;
    double last_shown = 0;
};

constexpr double draw_seconds = 0.0003; // a frame's drawing between presentations
constexpr double longest_sleep = 0.010; // as the machine sleeps, at most, between looks

// The machine's loop over the show, on a simulated wall clock, with the window's idle and show
// as the window host does them.
Played play(const Display& display, hosts::Pace pace) {
    hosts::Presenter presenter(pace, display.hz, display.vsync);
    double now = 0;
    std::map<double, long> changes; // when the screen's picture changed, to which frame
    auto present = [&] {
        double called = now;
        double returned = display.vsync ? display.blank_after(called) : called + 0.0001;
        long frame = presenter.shown();
        // Without vsync the picture changes mid-refresh: it counts from the next blank.
        changes[display.vsync ? returned : display.blank_after(called)] = frame;
        presenter.clock().presented(called, returned);
        now = returned;
    };
    Played run;
    const auto& stamps = show_stamps();
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        const Stamp& s = stamps[i];
        if (pace == hosts::Pace::show) {
            // Machine::wait_until, with the window's idle.
            double until = s.time;
            for (;;) {
                double left = until - now;
                double wake = now + std::clamp(left, 0.0, longest_sleep);
                if (auto at = presenter.present_in(now, wake)) {
                    now = *at;
                    present();
                } else {
                    now = std::max(now, wake);
                }
                if (left <= longest_sleep) break;
            }
            run.worst_overrun = std::max(run.worst_overrun, now - until);
            presenter.presented(static_cast<long>(i + 1), s.refresh);
        } else {
            // The window's show() on the show's virtual clock: the refreshes the frame waits.
            int refreshes = presenter.presented(static_cast<long>(i + 1), s.refresh);
            for (int r = 1; r < refreshes; ++r) { // the picture held through the pause
                now = std::max(now, presenter.clock().next());
                presenter.clock().pass(now);
            }
            now = std::max(now, presenter.clock().present_call());
            present();
        }
        now += draw_seconds;
    }
    // The last frame is shown at the next refresh.
    while (presenter.on_screen() != presenter.newest()) {
        if (auto at = presenter.present_in(now, now + longest_sleep)) {
            now = *at;
            present();
        } else {
            now += longest_sleep;
        }
    }
    run.last_shown = changes.rbegin()->first;
    long on = 0;
    auto next_change = changes.begin();
    for (double t = display.blank_after(0); t <= run.last_shown + 1e-9; t += 1 / display.hz) {
        while (next_change != changes.end() && next_change->first <= t + 1e-9) {
            on = next_change->second;
            ++next_change;
        }
        run.at_blank.push_back(on);
    }
    return run;
}

// Frames held by the show itself: a pause before the next one (its refresh more than one on).
std::vector<bool> held_by_show() {
    const auto& s = show_stamps();
    std::vector<bool> held(s.size() + 1, false);
    for (std::size_t i = 1; i < s.size(); ++i) held[i] = s[i].refresh - s[i - 1].refresh > 1;
    return held;
}

const std::vector<double> rates = {60.0, pc::refresh_hz, 75.0, 144.0};

TEST(Presenter, ShowPaceKeepsTheShowsClockAndShowsTheNewestFrameAtEachRefresh) {
    const auto& stamps = show_stamps();
    ASSERT_EQ(stamps.size(), 795U);
    const double show_end = stamps.back().time;
    for (double hz : rates) {
        for (bool vsync : {true, false}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz, vsync " << vsync);
            Played run = play({hz, 0.37 / hz, vsync}, hosts::Pace::show);
            // The show's clock stays its own: the last frame up within a refresh of its time,
            // and the machine never held past its wait for longer than a present's lead.
            // (Without vsync the beat is not the display's: a refresh more.)
            EXPECT_NEAR(run.last_shown, show_end, (vsync ? 1 : 2) / hz + 0.003);
            EXPECT_LT(run.worst_overrun, 0.0025);
            // Each refresh shows the newest frame presented before it: frames only go forward,
            // and one is never skipped twice in a row (drops spread evenly).
            long shown = 0;
            long previous = 0;
            for (long f : run.at_blank) {
                EXPECT_GE(f, previous);
                EXPECT_LE(f - previous, 2) << "two frames in a row never shown, at " << f;
                if (f != previous) ++shown;
                previous = f;
            }
            if (hz >= pc::refresh_hz - 1e-9) {
                EXPECT_EQ(shown, 795) << "every frame reaches a screen this fast";
            } else {
                // One in seven dropped on a 60 Hz screen.
                EXPECT_NEAR(shown, 795 * hz / pc::refresh_hz, 8);
            }
        }
    }
}

TEST(Presenter, DisplayPaceShowsEveryFrameOnceOneRefreshEach) {
    const std::vector<bool> held = held_by_show();
    for (double hz : rates) {
        SCOPED_TRACE(testing::Message() << hz << " Hz");
        Played run = play({hz, 0.37 / hz, true}, hosts::Pace::display);
        // Frame n on refresh n but for the show's own pauses, which last as many refreshes as
        // on the PC: 795 frames over 798 refreshes, 13.3 s at 60 Hz.
        ASSERT_EQ(run.at_blank.size(), 798U);
        EXPECT_NEAR(run.at_blank.size() / hz, 798 / hz, 1e-9);
        for (std::size_t i = 1; i < run.at_blank.size(); ++i) {
            long before = run.at_blank[i - 1];
            long f = run.at_blank[i];
            if (f == before) {
                EXPECT_TRUE(held[static_cast<std::size_t>(f)])
                    << "frame " << f << " twice in a row";
            } else {
                EXPECT_EQ(f, before + 1) << "a frame left out before " << f;
            }
        }
        EXPECT_EQ(run.at_blank.front(), 1);
        EXPECT_EQ(run.at_blank.back(), 795);
    }
    if (!HasFailure()) {
        Played at60 = play({60.0, 0.0051, true}, hosts::Pace::display);
        EXPECT_NEAR(at60.last_shown - at60.at_blank.size() / 60.0, 0.0, 0.02); // 13.3 s
    }
}

// A display whose presents return at once (vsync refused, a virtual server): the window's own
// beat at the display's rate still paces display pace, and show pace loses no time.
TEST(Presenter, DisplayPaceWithoutVsyncKeepsTheDisplaysRate) {
    Played run = play({60.0, 0.0, false}, hosts::Pace::display);
    EXPECT_NEAR(run.last_shown, 798 / 60.0, 2.0 / 60);
}

} // namespace
