// The differences' indices and their colours.
#include "intro/run/difference.h"

#include <algorithm>
#include <cmath>

namespace run {
namespace {

constexpr int biggest_change = 126;
constexpr std::uint8_t darker_base = 126; // index 126 + m: darker by m

} // namespace

std::uint8_t difference_index(int delta) {
    if (delta > 0) return static_cast<std::uint8_t>(std::min(delta, biggest_change));
    if (delta < 0) return static_cast<std::uint8_t>(darker_base + std::min(-delta, biggest_change));
    return 0;
}

pc::Palette difference_palette() {
    pc::Palette palette{};
    auto shade = [](int m, int r, int g, int b) {
        // A step of 1 at 30%, full at 126, evenly between on a scale of doublings.
        const double f = 0.3 + 0.7 * std::log2(m) / std::log2(biggest_change);
        auto part = [f](int c) { return static_cast<std::uint8_t>(std::lround(c * f)); };
        return pc::Rgb{part(r), part(g), part(b)};
    };
    for (int m = 1; m <= biggest_change; ++m) {
        palette[std::size_t(m)] = shade(m, 90, 255, 110);
        palette[darker_base + std::size_t(m)] = shade(m, 90, 150, 255);
    }
    palette[difference_grey] = {96, 96, 96};
    palette[difference_white] = {255, 255, 255};
    return palette;
}

} // namespace run
