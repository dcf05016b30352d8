// pallo as the show draws it: the 100 dot directions are the same in every call, so their sines
// and cosines are taken once, from the same single-precision angles as plain::pallo takes them.
#include "intro/geometry/geometry.h"

#include "intro/video/video.h"

#include <array>

namespace intro {
namespace {

// sin or cos of dot n's angle n/50 pi, widened to double as the dot formula takes it.
using DotTable = std::array<double, 100>;

template <float (*f)(float)> DotTable dot_table() {
    DotTable t{};
    for (int n = 0; n < 100; ++n) t[n] = f(angle(n, 50));
    return t;
}

} // namespace

void pallo(std::int16_t x, std::int16_t y, std::int16_t k2, std::int16_t c) {
    static const DotTable sine = dot_table<sin>();
    static const DotTable cosine = dot_table<cos>();
    c = static_cast<std::int16_t>(c + 1);
    for (std::int16_t r = 0; r < k2; ++r) {
        const auto colour = static_cast<signed char>(c - 2 * r);
        for (int n = 0; n < 100; ++n)
            pp(trunc16(sine[n] * r + x), trunc16(cosine[n] * r + y), colour);
    }
}

} // namespace intro
