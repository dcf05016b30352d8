// The stills of an animated picture and their delays.
#include "intro/hosts/common/animation.h"

#include <algorithm>

namespace hosts {

bool same_colours(const Still& a, const Still& b) {
    if (a.pixels == b.pixels && a.palette == b.palette) return true;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (a.palette[a.pixels[i]] != b.palette[b.pixels[i]]) return false;
    return true;
}

long long in_units(long long refreshes, long long units) {
    const long long num = refreshes * pc::refresh_rate_denominator * units;
    return (2 * num + pc::refresh_rate_numerator) / (2 * pc::refresh_rate_numerator);
}

long long gif_delay(const Still& s) {
    return std::max(delay_in_units(s, 100), gif_shortest_delay);
}

void StillCollector::add(const pc::Frame& frame) {
    if (pending_ && frame.refresh - first_refresh_ > next_.start) commit();
    if (!pending_ && taken_ == 0) first_refresh_ = frame.refresh;
    next_.pixels.assign(frame.pixels, frame.pixels + std::size_t(frame.width) * frame.height);
    next_.palette = frame.palette;
    next_.start = frame.refresh - first_refresh_;
    pending_ = true;
}

void StillCollector::commit() {
    pending_ = false;
    if (taken_++ % every_ != 0) return; // its time is the kept one's before it
    if (!stills_.empty()) {
        stills_.back().end = next_.start;
        if (same_colours(stills_.back(), next_)) return;
    }
    stills_.push_back(std::move(next_));
    next_ = Still{};
}

std::vector<Still>& StillCollector::finish() {
    if (pending_) {
        const long long end = next_.start + 1;
        commit();
        if (!stills_.empty()) stills_.back().end = end;
    }
    return stills_;
}

} // namespace hosts
