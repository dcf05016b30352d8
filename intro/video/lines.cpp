// Pixels and lines: the clip window and the error-term stepper.
#include "intro/video/video.h"

#include <cstdlib>

namespace intro {

void pp(std::int16_t x, std::int16_t y, signed char col) {
    if (x <= 2 || x >= 320 || y <= 0 || y >= 200) return;
    dbuf[y * 320 + x] = static_cast<std::uint8_t>(col);
}

void lini(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, signed char c) {
    if (x1 == x2) return;
    if (y1 == y2) return;
    // 16-bit locals: the differences are doubled, which stays in range for |d| < 16384.
    std::int16_t dx = x2 - x1;
    std::int16_t ax = 2 * std::abs(dx);
    std::int16_t sx = dx < 0 ? -1 : 1;
    std::int16_t dy = y2 - y1;
    std::int16_t ay = 2 * std::abs(dy);
    std::int16_t sy = dy < 0 ? -1 : 1;
    std::int16_t x = x1;
    std::int16_t y = y1;
    std::int16_t d;
    if (ax > ay) {
        d = ay - ax / 2;
        while (x != x2) {
            pp(x, y, c);
            if (d >= 0) {
                y += sy;
                d -= ax;
            }
            x += sx;
            d += ay;
        }
    } else {
        // Equal differences land here and step diagonally.
        d = ax - ay / 2;
        while (y != y2) {
            pp(x, y, c);
            if (d >= 0) {
                x += sx;
                d -= ay;
            }
            y += sy;
            d += ax;
        }
    }
}

} // namespace intro
