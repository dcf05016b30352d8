// Single-precision sine and cosine and the byte-angle tables.
#include "intro/geometry/geometry.h"

#include <cmath>

namespace intro {

float sini[256] = {};
float cosi[256] = {};

// The FPU works in extended precision; only the argument and the result are single.
float sin(float x) {
    return static_cast<float>(std::sin(static_cast<long double>(x)));
}
float cos(float x) {
    return static_cast<float>(std::cos(static_cast<long double>(x)));
}

void build_tables() {
    for (int n = 0; n < 256; ++n) {
        // The angle is rounded to single precision first: entry 64 is cos(1.5707964f), not 0.
        float a = static_cast<float>(n * pi / 128);
        sini[n] = sin(a);
        cosi[n] = cos(a);
    }
}

} // namespace intro
