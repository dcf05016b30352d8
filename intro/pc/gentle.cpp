// The gentle colours: each presentation's quarters measured through its palette, and the one
// gain and lift of linear light that keeps them near the last ones shown.
#include "intro/pc/gentle.h"

#include "intro/pc/hardware.h"

#include <algorithm>
#include <cmath>

namespace pc {
namespace {

constexpr int half_width = screen_width / 2;
constexpr int half_height = screen_height / 2;
constexpr double quarter_pixels = double(half_width) * half_height;

// What the choice aims for: the limit less room for rounding the colours to eight bits (a
// component's linear light moves by less than 0.005 for half a step), and less again, so that a
// flash over a screen that is nearly black lifts its black pixels, all together, by less than
// 0.1 as well.
constexpr double aim = 0.07;
// Gains tried, from 1 down: a thousandth apart.
constexpr int gain_steps = 1000;

// An 8-bit sRGB component's linear light.
const std::array<double, 256>& linear_table() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            t[std::size_t(v)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

// The 8-bit component whose linear light is nearest `light`.
std::uint8_t component_for(double light) {
    const auto& t = linear_table();
    const auto above = std::lower_bound(t.begin(), t.end(), light);
    if (above == t.begin()) return 0;
    if (above == t.end()) return 255;
    const auto below = above - 1;
    const auto nearer = light - *below <= *above - light ? below : above;
    return static_cast<std::uint8_t>(nearer - t.begin());
}

using Counts = std::array<std::array<std::uint32_t, 256>, 4>;

// How many pixels of each quarter hold each index. Runs of one index (a black screen) would
// make every count wait for the one before, so four counts a quarter take turns, added last.
Counts count_quarters(const std::uint8_t* pixels) {
    std::array<std::array<std::uint32_t, 256>, 16> part{};
    for (int y = 0; y < screen_height; ++y) {
        const std::uint8_t* row = pixels + std::size_t(y) * screen_width;
        const std::size_t top = y >= half_height ? 8 : 0;
        for (int x = 0; x < screen_width; x += 4) {
            const std::size_t k = top + (x >= half_width ? 4 : 0);
            ++part[k][row[x]];
            ++part[k + 1][row[x + 1]];
            ++part[k + 2][row[x + 2]];
            ++part[k + 3][row[x + 3]];
        }
    }
    Counts counts{};
    for (std::size_t q = 0; q < 4; ++q)
        for (std::size_t i = 0; i < 256; ++i)
            counts[q][i] =
                part[4 * q][i] + part[4 * q + 1][i] + part[4 * q + 2][i] + part[4 * q + 3][i];
    return counts;
}

Quarters means(const Counts& counts, const std::array<double, 256>& luminance) {
    Quarters q{};
    for (std::size_t k = 0; k < 4; ++k) {
        double sum = 0;
        for (std::size_t i = 0; i < 256; ++i) sum += counts[k][i] * luminance[i];
        q[k] = sum / quarter_pixels;
    }
    return q;
}

std::array<double, 256> luminances(const Palette& palette) {
    std::array<double, 256> y{};
    for (std::size_t i = 0; i < 256; ++i) y[i] = relative_luminance(palette[i]);
    return y;
}

struct Choice {
    double gain = 1, lift = 0;
};

// The gain and lift nearest the exact colours that keep every quarter within [low, high];
// where none does, the one that strays least.
Choice choose(const Quarters& exact, const Quarters& low, const Quarters& high) {
    Choice best;
    bool exact_fits = true; // most presentations: nothing to soften
    for (std::size_t k = 0; k < 4; ++k) exact_fits &= exact[k] >= low[k] && exact[k] <= high[k];
    if (exact_fits) return best;
    double best_cost = 0, least_stray = 0;
    bool found = false, any = false;
    for (int step = gain_steps; step >= 0; --step) {
        const double g = double(step) / gain_steps;
        double least_lift = 0, most_lift = 1 - g;
        for (std::size_t k = 0; k < 4; ++k) {
            least_lift = std::max(least_lift, low[k] - g * exact[k]);
            most_lift = std::min(most_lift, high[k] - g * exact[k]);
        }
        if (least_lift <= most_lift) {
            // What is lost: light taken from the bright, and light added to the dark.
            const double cost = (1 - g) + least_lift;
            if (!found || cost < best_cost) best = {g, least_lift}, best_cost = cost;
            found = true;
        } else if (!found) {
            const double stray = least_lift - most_lift;
            if (!any || stray < least_stray)
                best = {g, std::clamp((least_lift + most_lift) / 2, 0.0, 1 - g)},
                least_stray = stray;
            any = true;
        }
    }
    return best;
}

} // namespace

double relative_luminance(Rgb c) {
    const auto& t = linear_table();
    return 0.2126 * t[c.r] + 0.7152 * t[c.g] + 0.0722 * t[c.b];
}

Quarters quarter_luminance(const std::uint8_t* pixels, const Palette& palette) {
    return means(count_quarters(pixels), luminances(palette));
}

double luminance_change(const Quarters& a, const Quarters& b) {
    double most = 0;
    for (std::size_t k = 0; k < 4; ++k) most = std::max(most, std::abs(a[k] - b[k]));
    return most;
}

void Gentle::reset() {
    recent_.fill(Quarters{});
}

Palette Gentle::soften(const std::uint8_t* pixels, const Palette& exact) {
    const Counts counts = count_quarters(pixels);
    const Quarters wanted = means(counts, luminances(exact));
    Quarters low{}, high{};
    for (std::size_t k = 0; k < 4; ++k) {
        double least = 1, most = 0;
        for (const Quarters& r : recent_)
            least = std::min(least, r[k]), most = std::max(most, r[k]);
        low[k] = most - aim;
        high[k] = least + aim;
    }
    const Choice choice = choose(wanted, low, high);
    Palette shown = exact;
    if (choice.gain != 1 || choice.lift != 0) {
        const auto& t = linear_table();
        const auto soft = [&](std::uint8_t v) {
            return component_for(choice.lift + choice.gain * t[v]);
        };
        for (Rgb& c : shown) c = {soft(c.r), soft(c.g), soft(c.b)};
    }
    std::rotate(recent_.rbegin(), recent_.rbegin() + 1, recent_.rend());
    recent_[0] = means(counts, luminances(shown));
    return shown;
}

} // namespace pc
