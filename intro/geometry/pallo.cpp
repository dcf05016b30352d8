// pallo as the show draws it: a ball is the same pattern wherever it stands, so its dots are
// laid once into a stamp (the last dot on each pixel wins, as in the dot loop) and the stamp is
// written a row span at a time. The dots' sines and cosines are taken once, from the same
// single-precision angles as plain::pallo takes them.
//
// A dot's column is trunc(s + x), with s = sin(a) r exact in double (a float times a small
// integer) and x an integer, so the sum is exact too. Wherever that sum is at least 0 it
// truncates to x + floor(s); where it is negative the dot truncates to a column of 0 or less,
// which the clip drops, and so does x + floor(s). Rows likewise. So the dots of a ball land at
// its centre plus offsets that do not depend on the centre, and clipping the stamp's pixels is
// clipping the dots.
#include "intro/geometry/geometry.h"

#include "intro/video/video.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace intro {
namespace {

// sin or cos of dot n's angle n/50 pi, widened to double as the dot formula takes it.
using DotTable = std::array<double, 100>;

template <float (*f)(float)> DotTable dot_table() {
    DotTable t{};
    for (int n = 0; n < 100; ++n) t[n] = f(angle(n, 50));
    return t;
}

const DotTable& sine() {
    static const DotTable t = dot_table<sin>();
    return t;
}

const DotTable& cosine() {
    static const DotTable t = dot_table<cos>();
    return t;
}

// Balls of more rings than this are drawn dot by dot: a stamp grows with the square of them.
constexpr int largest_stamp = 64;

// A ball's pixels about its centre: side x side bytes, the centre at (reach, reach); each
// pixel's colour, and 0xFF in `cover` where a dot lands. Rows keep their first and last
// covered column.
struct Stamp {
    int rings = 0;
    int base = 0;
    int reach = 0;
    int side = 0;
    std::vector<std::uint8_t> colour, cover;
    std::vector<int> first, last;
};

const Stamp& stamp_for(std::int16_t k2, std::int16_t c) {
    static Stamp s;
    if (s.rings == k2 && s.base == c) return s;
    s.rings = k2;
    s.base = c;
    s.reach = k2 - 1;
    s.side = 2 * k2 - 1;
    s.colour.assign(static_cast<std::size_t>(s.side) * s.side, 0);
    s.cover.assign(s.colour.size(), 0);
    s.first.assign(s.side, s.side);
    s.last.assign(s.side, -1);
    const auto c1 = static_cast<std::int16_t>(c + 1);
    for (int r = 0; r < k2; ++r) {
        const auto colour = static_cast<std::uint8_t>(c1 - 2 * r);
        for (int n = 0; n < 100; ++n) {
            const int col = static_cast<int>(std::floor(sine()[n] * r)) + s.reach;
            const int row = static_cast<int>(std::floor(cosine()[n] * r)) + s.reach;
            const auto at = static_cast<std::size_t>(row) * s.side + col;
            s.colour[at] = colour;
            s.cover[at] = 0xFF;
            s.first[row] = std::min(s.first[row], col);
            s.last[row] = std::max(s.last[row], col);
        }
    }
    return s;
}

// The clip window of pp.
constexpr int left_edge = 3, right_edge = 319, top_edge = 1, bottom_edge = 199;

void dotted_pallo(std::int16_t x, std::int16_t y, std::int16_t k2, std::int16_t c) {
    c = static_cast<std::int16_t>(c + 1);
    for (std::int16_t r = 0; r < k2; ++r) {
        const auto colour = static_cast<signed char>(c - 2 * r);
        for (int n = 0; n < 100; ++n)
            pp(trunc16(sine()[n] * r + x), trunc16(cosine()[n] * r + y), colour);
    }
}

} // namespace

void pallo(std::int16_t x, std::int16_t y, std::int16_t k2, std::int16_t c) {
    if (k2 <= 0) return;
    if (k2 > largest_stamp) return dotted_pallo(x, y, k2, c);
    const Stamp& s = stamp_for(k2, c);
    const int top = y - s.reach;
    const int rows_from = std::max(0, top_edge - top);
    const int rows_to = std::min(s.side - 1, bottom_edge - top);
    for (int row = rows_from; row <= rows_to; ++row) {
        const int left = x - s.reach;
        const int from = std::max(s.first[row], left_edge - left);
        const int to = std::min(s.last[row], right_edge - left);
        if (from > to) continue;
        const std::uint8_t* __restrict colour = &s.colour[static_cast<std::size_t>(row) * s.side];
        const std::uint8_t* __restrict cover = &s.cover[static_cast<std::size_t>(row) * s.side];
        std::uint8_t* __restrict d = dbuf + (top + row) * 320;
        // A mask instead of a choice, so that the span is written a vector at a time.
        for (int i = from; i <= to; ++i)
            d[left + i] =
                static_cast<std::uint8_t>((colour[i] & cover[i]) | (d[left + i] & ~cover[i]));
    }
}

} // namespace intro
