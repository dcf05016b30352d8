// When the window presents and which frame each refresh of the display shows. Pure: the window
// feeds it the clock, so tests run it against simulated displays.
#pragma once

#include <optional>

namespace hosts {

enum class Pace {
    show,    // the show keeps its own clock; every refresh shows the newest frame presented
    display, // every frame once, one refresh each: the show runs at the display's rate
};

// The display's refreshes as the window can know them. A present that waits for the vertical
// blank returns at one, which sets the phase; where presents do not wait (no vsync, or a
// server that ignores it), the period alone keeps the beat.
class RefreshClock {
  public:
    RefreshClock(double hz, bool presents_wait);

    double period() const { return period_; }
    // When the next refresh is due, and when to call a present that should catch it.
    double next() const { return next_; }
    double present_call() const { return next_ - lead_; }

    // A present called at `called` came back at `returned`.
    void presented(double called, double returned);
    // The refreshes before `now` went by without a present.
    void pass(double now);

  private:
    double period_;
    double lead_; // how early a present is called: sleeps overrun, and presents take time
    bool presents_wait_;
    double next_ = 0.0;
    bool started_ = false;
};

// Chooses the frames the refreshes show.
class Presenter {
  public:
    Presenter(Pace pace, double display_hz, bool presents_wait);

    Pace pace() const { return pace_; }
    RefreshClock& clock() { return clock_; }

    // The show presented frame `number` (first seen at VGA refresh `refresh`, on the show's
    // clock). Under Pace::display, answers how many display refreshes pass until it is shown:
    // one, or as many as the show's own pause before it lasted (the picture held meanwhile).
    int presented(long number, long long refresh);

    // Pace::show. The show waits from `now` to `until`: the time to present the newest frame
    // at, when one not yet on the screen is waiting and the next refresh falls in the wait
    // (a present then waits for it); none when the window only sleeps.
    std::optional<double> present_in(double now, double until);

    // The newest frame was put on the screen; the frame now on it.
    long shown();
    long on_screen() const { return on_screen_; }
    // The screen must be drawn again (exposed, resized): the newest frame waits for a refresh.
    void redraw() { on_screen_ = -1; }
    long newest() const { return newest_; }

  private:
    Pace pace_;
    RefreshClock clock_;
    long newest_ = 0;
    long on_screen_ = 0;
    std::optional<long long> last_refresh_;
};

} // namespace hosts
