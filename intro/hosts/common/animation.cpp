// The stills of an animated picture and their delays.
#include "intro/hosts/common/animation.h"

#include <algorithm>
#include <array>

namespace hosts {

// Turns a run of frames into stills with start and end refreshes, and a still into the part of a
// GIF frame that changed. StillCollector::add holds one frame back until a later refresh arrives,
// commit then keeps, drops or merges it, and finish closes the last still. Pictures are compared
// by the colours they show rather than by palette index, so a renumbered palette alone is no
// change.
bool same_colours(const Still& a, const Still& b) {
    if (a.pixels == b.pixels && a.palette == b.palette) return true;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (a.palette[a.pixels[i]] != b.palette[b.pixels[i]]) return false;
    return true;
}

// Integer rounding to the nearest unit, halves up: a time of 2.5 units gives (5 + 1) / 2 = 3.
long long in_units(long long refreshes, long long units) {
    const long long num = refreshes * pc::refresh_rate_denominator * units;
    return (2 * num + pc::refresh_rate_numerator) / (2 * pc::refresh_rate_numerator);
}

long long gif_delay(const Still& s) {
    return std::max(delay_in_units(s, 100), gif_shortest_delay);
}

void StillCollector::add(const pc::Frame& frame) {
    // A frame with the pending one's refresh replaces it, so the last picture of a refresh counts.
    // The commit comes first because next_ is overwritten below.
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
        // Set before the comparison, so a merged picture also stretches the still; the next kept
        // picture or finish moves the end on again.
        stills_.back().end = next_.start;
        if (same_colours(stills_.back(), next_)) return;
    }
    stills_.push_back(std::move(next_));
    next_ = Still{};
}

std::vector<Still>& StillCollector::finish() {
    if (pending_) {
        // Taken before commit, which may move next_ away; the last picture lasts one refresh, even
        // when it is dropped or merged.
        const long long end = next_.start + 1;
        commit();
        if (!stills_.empty()) stills_.back().end = end;
    }
    return stills_;
}

ScreenBox changed_box(const Still* a, const Still& b) {
    if (a == nullptr) return {};
    int left = pc::screen_width, right = -1, top = pc::screen_height, bottom = -1;
    for (int y = 0; y < pc::screen_height; ++y) {
        const std::uint8_t* p = a->pixels.data() + std::size_t(y) * pc::screen_width;
        const std::uint8_t* q = b.pixels.data() + std::size_t(y) * pc::screen_width;
        for (int x = 0; x < pc::screen_width; ++x) {
            if (a->palette[p[x]] == b.palette[q[x]]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    if (right < 0) return {0, 0, 1, 1}; // the same (only a merge leaves none such): one pixel
    return {left, top, right - left + 1, bottom - top + 1};
}

GifFrame gif_frame(const Still* before, const Still& s) {
    GifFrame f;
    f.box = changed_box(before, s);
    f.delay = static_cast<int>(gif_delay(s));
    std::array<bool, 256> used{};
    for (int y = f.box.y; y < f.box.y + f.box.height; ++y)
        for (int x = f.box.x; x < f.box.x + f.box.width; ++x)
            used[s.pixels[std::size_t(y) * pc::screen_width + x]] = true;
    std::array<std::uint8_t, 256> slot{}; // of each of the still's indices
    for (int e = 0; e < 256; ++e) {
        if (!used[e]) continue;
        // Indices that show the same colour share one slot, so the table holds distinct colours
        // only.
        auto at = std::find(f.colours.begin(), f.colours.end(), s.palette[e]);
        if (at == f.colours.end()) at = f.colours.insert(at, s.palette[e]);
        slot[e] = static_cast<std::uint8_t>(at - f.colours.begin());
    }
    // With all 256 entries taken there is no room for a transparent index, and every pixel of the
    // box is written out.
    if (before != nullptr && f.colours.size() < 256)
        f.transparent = static_cast<int>(f.colours.size());
    // Five colours and a transparent entry need 6, so bits must reach at least 3, a table of 8.
    const std::size_t needed = f.colours.size() + (f.transparent >= 0 ? 1 : 0);
    while ((std::size_t(1) << f.bits) < needed) ++f.bits;
    f.colours.resize(std::size_t(1) << f.bits);
    f.indices.reserve(std::size_t(f.box.width) * f.box.height);
    for (int y = f.box.y; y < f.box.y + f.box.height; ++y)
        for (int x = f.box.x; x < f.box.x + f.box.width; ++x) {
            const std::size_t at = std::size_t(y) * pc::screen_width + x;
            const std::uint8_t e = s.pixels[at];
            // A pixel whose colour is unchanged lets the earlier picture show through.
            const bool kept =
                f.transparent >= 0 && before->palette[before->pixels[at]] == s.palette[e];
            f.indices.push_back(kept ? static_cast<std::uint8_t>(f.transparent) : slot[e]);
        }
    return f;
}

} // namespace hosts
