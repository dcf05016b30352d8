// The window's presentation schedule: the display's refreshes and the frame each one shows.
#include "intro/hosts/window/presenter.h"

#include <algorithm>
#include <cmath>

namespace hosts {

namespace {
// A display that reports no rate is taken as the common one.
constexpr double fallback_hz = 60.0;
} // namespace

RefreshClock::RefreshClock(double hz, bool presents_wait)
    : period_(1.0 / (hz > 0 ? hz : fallback_hz)), lead_(std::min(0.002, period_ / 4)),
      presents_wait_(presents_wait) {}

void RefreshClock::presented(double called, double returned) {
    if (!started_) {
        started_ = true;
        next_ = returned + period_;
        return;
    }
    // A present that waited came back at a vertical blank. One that came back at once either
    // does not wait or was called past its refresh: the beat goes on from the expected one.
    bool waited = presents_wait_ && returned - called >= lead_ / 2;
    if (waited) {
        next_ = returned + period_;
    } else {
        next_ += period_;
        pass(returned);
    }
}

void RefreshClock::pass(double now) {
    if (!started_) return;
    if (next_ <= now) next_ += std::ceil((now - next_) / period_ + 1e-9) * period_;
}

Presenter::Presenter(Pace pace, double display_hz, bool presents_wait)
    : pace_(pace), clock_(display_hz, presents_wait) {}

int Presenter::presented(long number, long long refresh) {
    newest_ = number;
    long long gap = last_refresh_ ? refresh - *last_refresh_ : 1;
    last_refresh_ = refresh;
    return static_cast<int>(std::max(1LL, gap));
}

std::optional<double> Presenter::present_in(double now, double until) {
    if (newest_ == on_screen_) {
        clock_.pass(now);
        return std::nullopt;
    }
    clock_.pass(now); // a refresh already gone is caught at the next one
    double call = clock_.present_call();
    if (call > until) return std::nullopt;
    return std::max(now, call);
}

long Presenter::shown() {
    on_screen_ = newest_;
    return on_screen_;
}

} // namespace hosts
