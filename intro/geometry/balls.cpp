// Shaded balls of dotted rings, and the rings of ten and of three balls that the credits turn.
#include "intro/geometry/geometry.h"

#include "intro/video/video.h"

namespace intro {

namespace plain {

void pallo(std::int16_t x, std::int16_t y, std::int16_t k2, std::int16_t c) {
    c = static_cast<std::int16_t>(c + 1);
    // Rings outwards, so where truncation lands an outer dot on an inner pixel the outer wins.
    for (std::int16_t r = 0; r < k2; ++r) {
        const auto colour = static_cast<signed char>(c - 2 * r);
        for (std::int16_t n = 0; n < 100; ++n) {
            const float a = angle(n, 50);
            pp(trunc16(static_cast<double>(sin(a)) * r + x),
               trunc16(static_cast<double>(cos(a)) * r + y), colour);
        }
    }
}

} // namespace plain

namespace {

// Ball m of a ring at position p hundredths of a turn, radius k about the screen centre.
void ring_ball(std::int16_t k, std::int16_t p, std::int16_t koko) {
    const float a = angle(p, 50);
    pallo(trunc16(static_cast<double>(sin(a)) * k + 160),
          trunc16(static_cast<double>(cos(a)) * k + 100), koko, 255);
}

} // namespace

void pa_ymp(std::int16_t k, std::int16_t xy, std::int16_t koko) {
    for (std::int16_t m = 0; m < 10; ++m)
        ring_ball(k, static_cast<std::int16_t>(xy + 10 * m), koko);
}

void pa_ymp2(std::int16_t k, std::int16_t xy, std::int16_t koko) {
    // 33 hundredths apart, not 33 1/3: the gaps round the circle are 33, 33 and 34.
    for (std::int16_t m = 0; m < 3; ++m) ring_ball(k, static_cast<std::int16_t>(xy + 33 * m), koko);
}

} // namespace intro
