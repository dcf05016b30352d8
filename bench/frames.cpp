// Builds frames with trails the way the scenes do, with the plain passes.
#include "frames.h"

#include "intro/driver/passes.h"
#include "intro/geometry/geometry.h"
#include "intro/video/video.h"

#include <cstring>

std::vector<std::uint8_t> opening_frame() {
    intro::build_tables();
    // The shared buffer is zeroed only here, so earlier use leaves no trace, while each round
    // draws over what the passes left of the last, which builds the trails.
    std::memset(intro::dbuf, 0, intro::dbuf_size);
    for (int n = 0; n < 60; ++n) {
        const float a = intro::angle(171 + n, 100);
        // A sine of -1 gives 30 as the third argument, 0 gives 150 and 1 gives 270.
        intro::pensa(160, 100, intro::trunc16(static_cast<double>(intro::sin(a)) * 120 + 150), 255);
        intro::plain::smooth3_bright();
        intro::plain::smooth3_pair();
        intro::plain::darken(6);
    }
    // A copy, so the frame outlives later drawing into dbuf.
    return {intro::dbuf, intro::dbuf + intro::dbuf_size};
}

std::vector<std::uint8_t> cube_frame() {
    intro::build_tables();
    std::memset(intro::dbuf, 0, intro::dbuf_size);
    // Index pairs into corner; each of the eight corners ends three edges.
    constexpr int edges[12][2] = {{2, 3}, {1, 3}, {6, 7}, {5, 7}, {4, 6}, {2, 6},
                                  {4, 5}, {3, 7}, {1, 5}, {0, 2}, {0, 1}, {0, 4}};
    for (int kaanto = 2; kaanto <= 120; kaanto += 2) {
        intro::xyz corner[8];
        for (int j = 0; j < 8; ++j) {
            // Starting again from box2 makes kaanto the whole turn, not an increment, so rounding
            // cannot build up over the 60 rounds.
            corner[j] = intro::box2[j];
            corner[j].kaanna(0, static_cast<unsigned char>(kaanto),
                             static_cast<unsigned char>(kaanto));
            corner[j].laske_xyz();
        }
        for (const auto& e : edges)
            intro::lini(corner[e[0]].scrx, corner[e[0]].scry, corner[e[1]].scrx, corner[e[1]].scry,
                        -1);
        intro::plain::smooth5_rise();
        intro::plain::darken(6);
    }
    return {intro::dbuf, intro::dbuf + intro::dbuf_size};
}
