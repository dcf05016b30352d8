// Single-precision sine and cosine and the byte-angle tables.
#include "intro/geometry/geometry.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace intro {

float sini[256] = {};
float cosi[256] = {};

namespace {

// The figures ask for the same few hundred angles frame after frame (a vertex of the star is
// another's a few frames later, a ball stands where the one before it stood), and each costs an
// extended-precision reduction. So both results of an angle are kept, by its bits, in a small
// table of the thread's own; a hit gives the very values a fresh call would.
struct Kept {
    std::uint64_t key = 0; // the angle's bits, with bit 32 set once the entry holds it
    float sine = 0;
    float cosine = 0;
};

constexpr std::uint64_t held = std::uint64_t{1} << 32;

const Kept& sine_and_cosine(float x) {
    thread_local std::array<Kept, 1024> kept{};
    // Copied, not std::bit_cast: the browser build's library (emscripten 3.1.6) lacks it.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    Kept& k = kept[(bits ^ (bits >> 10) ^ (bits >> 20)) & (kept.size() - 1)];
    if (k.key != (held | bits)) {
        // The FPU works in extended precision; only the argument and the result are single.
        k.sine = static_cast<float>(std::sin(static_cast<long double>(x)));
        k.cosine = static_cast<float>(std::cos(static_cast<long double>(x)));
        k.key = held | bits;
    }
    return k;
}

} // namespace

float sin(float x) {
    return sine_and_cosine(x).sine;
}
float cos(float x) {
    return sine_and_cosine(x).cosine;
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
