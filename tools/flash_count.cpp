// Each pixel's luminance and red are followed screen by screen; a change counts once it has
// moved far enough from the last extreme in the other direction, so a slow fade counts as one
// change however many screens it takes, and a flicker too small to count never adds up.
#include "tools/flash_count.h"

#include <algorithm>
#include <cmath>

namespace tools {
namespace {

double linear(std::uint8_t component) {
    const double c = component / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Seen {
    double luminance; // relative luminance, 0 to 1
    double red;       // (R - G - B) x 320 of the linear components, 0 at least
    bool saturated;   // R / (R + G + B) is 0.8 or more
};

Seen seen(pc::Rgb c) {
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    const double sum = r + g + b;
    return {0.2126 * r + 0.7152 * g + 0.0722 * b, std::max(0.0, (r - g - b) * 320),
            sum > 0 && r >= 0.8 * sum};
}

// A general change: 10% of the largest luminance or more, the darker side below 0.80.
bool general_change(double darker, double brighter, bool /*brighter_red*/) {
    return brighter - darker >= 0.1 && darker < 0.8;
}
// A red change: the red value moves by more than 20, to or from a saturated red.
bool red_change(double darker, double brighter, bool brighter_red) {
    return brighter - darker > 20 && brighter_red;
}

} // namespace

FlashField field_at_4_3(int width, int height, double rate) {
    const double w = 341.0 / 1024 * width, h = 256.0 / 768 * height;
    return {width,
            height,
            std::min(width, static_cast<int>(std::lround(w))),
            std::min(height, static_cast<int>(std::lround(h))),
            static_cast<long>(std::floor(w * h / 4)),
            static_cast<int>(std::ceil(rate))};
}

FlashCounter::FlashCounter(const FlashField& field) : field_(field) {
    const std::size_t pixels = static_cast<std::size_t>(field.width) * field.height;
    const std::size_t fields = static_cast<std::size_t>(field.width - field.field_width + 1) *
                               (field.height - field.field_height + 1);
    for (Kind* kind : {&general_, &red_}) {
        kind->tracks.resize(pixels);
        kind->fields.resize(fields);
    }
}

void FlashCounter::add(const pc::Rgb* screen) {
    // The direction of a change counted now, or 0.
    const auto follow = [](Track& t, double v, bool red, auto counts) -> std::int8_t {
        if (!t.started) {
            t = {static_cast<float>(v), static_cast<float>(v), red, 0, true};
            return 0;
        }
        if (t.direction >= 0 && counts(v, t.high, t.high_red)) {
            t = {static_cast<float>(v), static_cast<float>(v), red, -1, true};
            return -1;
        }
        if (t.direction <= 0 && counts(t.low, v, red)) {
            t = {static_cast<float>(v), static_cast<float>(v), red, 1, true};
            return 1;
        }
        if (v < t.low) t.low = static_cast<float>(v);
        if (v > t.high) {
            t.high = static_cast<float>(v);
            t.high_red = red;
        }
        return 0;
    };
    const std::size_t pixels = general_.tracks.size();
    std::vector<std::int8_t> general(pixels), red(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        const Seen s = seen(screen[i]);
        general[i] = follow(general_.tracks[i], s.luminance, s.saturated, general_change);
        red[i] = follow(red_.tracks[i], s.red, s.saturated, red_change);
    }
    gather(general_, general);
    gather(red_, red);
    ++screens_;
}

// Which fields had more than the limit of their pixels change together in this screen.
void FlashCounter::gather(Kind& kind, const std::vector<std::int8_t>& directions) {
    const int w = field_.width, h = field_.height, fw = field_.field_width,
              fh = field_.field_height;
    // Summed areas of the pixels that went up and of those that went down.
    std::vector<long> up(static_cast<std::size_t>(w + 1) * (h + 1), 0), down(up.size(), 0);
    const auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * (w + 1) + x; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::int8_t d = directions[static_cast<std::size_t>(y) * w + x];
            up[at(x + 1, y + 1)] = up[at(x, y + 1)] + up[at(x + 1, y)] - up[at(x, y)] + (d > 0);
            down[at(x + 1, y + 1)] =
                down[at(x, y + 1)] + down[at(x + 1, y)] - down[at(x, y)] + (d < 0);
        }
    const auto in = [&](const std::vector<long>& sums, int x, int y) {
        return sums[at(x + fw, y + fh)] - sums[at(x, y + fh)] - sums[at(x + fw, y)] +
               sums[at(x, y)];
    };
    std::size_t f = 0;
    for (int y = 0; y + fh <= h; ++y)
        for (int x = 0; x + fw <= w; ++x, ++f) {
            const long rose = in(up, x, y), fell = in(down, x, y);
            // A field where both happen at once counts the larger.
            if (std::max(rose, fell) <= field_.area_limit) continue;
            const bool upwards = rose >= fell;
            kind.fields[f].push_back({screens_, static_cast<std::int8_t>(upwards ? 1 : -1),
                                      upwards ? rose : fell,
                                      upwards ? up[at(w, h)] : down[at(w, h)]});
        }
}

std::vector<FlashSecond> FlashCounter::seconds(const Kind& kind) const {
    const long span = field_.screens_a_second;
    const long starts = std::max(1L, screens_ - span + 1);
    std::vector<FlashSecond> worst(static_cast<std::size_t>(starts));
    for (long s = 0; s < starts; ++s) worst[static_cast<std::size_t>(s)].first = s;
    const int across = field_.width - field_.field_width + 1;
    for (std::size_t f = 0; f < kind.fields.size(); ++f) {
        const std::vector<Change>& changes = kind.fields[f];
        if (changes.empty()) continue;
        // Changes in a row in one direction are one change: turns[i] counts the turns before i.
        std::vector<int> turns(changes.size() + 1, 0);
        for (std::size_t i = 1; i < changes.size(); ++i)
            turns[i + 1] = turns[i] + (changes[i].direction != changes[i - 1].direction);
        std::size_t a = 0, b = 0;
        for (long s = 0; s < starts; ++s) {
            while (a < changes.size() && changes[a].screen < s) ++a;
            while (b < changes.size() && changes[b].screen < s + span) ++b;
            if (b <= a) continue;
            const int count = 1 + turns[b] - turns[a + 1];
            FlashSecond& best = worst[static_cast<std::size_t>(s)];
            if (count < best.changes) continue;
            long field_area = 0, area = 0;
            for (std::size_t i = a; i < b; ++i) {
                field_area = std::max(field_area, changes[i].area);
                area = std::max(area, changes[i].screen_area);
            }
            if (count == best.changes && field_area <= best.field_area) continue;
            best = {s,          count, static_cast<int>(f % across), static_cast<int>(f / across),
                    field_area, area};
        }
    }
    return worst;
}

FlashReport FlashCounter::report() const {
    if (screens_ == 0) return {};
    return {seconds(general_), seconds(red_)};
}

} // namespace tools
