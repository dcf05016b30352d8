// The turning pentagram: five strokes joining every second vertex of a regular pentagon.
#include "intro/geometry/geometry.h"

#include "intro/video/video.h"

namespace intro {

std::int16_t py = 0;

namespace {

// Vertex at phase offset a, 200 phase steps a turn; offset 0 lies straight below the centre.
std::int16_t vertex_column(std::int16_t a, std::int16_t x, std::int16_t k) {
    const std::int16_t p = static_cast<std::int16_t>(py + a);
    return trunc16(static_cast<double>(sin(angle(p, 100))) * k + x);
}

std::int16_t vertex_row(std::int16_t a, std::int16_t y, std::int16_t k) {
    const std::int16_t p = static_cast<std::int16_t>(py + a);
    return trunc16(static_cast<double>(cos(angle(p, 100))) * k + y);
}

} // namespace

void pensa(std::int16_t x, std::int16_t y, std::int16_t k, std::int16_t c) {
    py = static_cast<std::int16_t>(py + 3);
    // One closed path, two vertices (80 steps) per stroke: 180, 60, 140, 20, 100, back to 180.
    constexpr std::int16_t path[6] = {180, 60, 140, 20, 100, 180};
    const auto colour = static_cast<signed char>(c);
    for (int n = 0; n < 5; ++n)
        lini(vertex_column(path[n], x, k), vertex_row(path[n], y, k),
             vertex_column(path[n + 1], x, k), vertex_row(path[n + 1], y, k), colour);
}

} // namespace intro
