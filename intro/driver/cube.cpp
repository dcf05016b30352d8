// Scene 5: the spinning wire-frame cube; its images rise and fade like flames under the passes.
#include "intro/driver/passes.h"
#include "intro/driver/scenes.h"
#include "intro/geometry/geometry.h"
#include "intro/video/video.h"

namespace intro {
namespace {

// The 12 edges in drawing order, each joining corners that differ in one coordinate.
constexpr int edges[12][2] = {{2, 3}, {1, 3}, {6, 7}, {5, 7}, {4, 6}, {2, 6},
                              {4, 5}, {3, 7}, {1, 5}, {0, 2}, {0, 1}, {0, 4}};

} // namespace

void scene5(std::int16_t& loppu, std::int16_t& kaanto) {
    while (scene_goes_on(loppu, scene_length(5))) {
        step_done("start");
        ++loppu;
        // Every frame turns the reference cube afresh, so rotations never accumulate.
        for (int j = 0; j < 8; ++j) box[j].kopioi(box2[j]);
        kaanto = static_cast<std::int16_t>(kaanto + 2);
        const auto turn = static_cast<unsigned char>(kaanto);
        for (int j = 0; j < 8; ++j) box[j].kaanna(0, turn, turn);
        for (int j = 0; j < 8; ++j) box[j].laske_xyz();
        // An edge projected exactly upright or level is not drawn that frame (lini's rule).
        for (const auto& e : edges)
            lini(box[e[0]].scrx, box[e[0]].scry, box[e[1]].scrx, box[e[1]].scry, -1);
        step_done("lini x12");
        p();
        step_done("p");
        rise_and_darken(6, "darken(6)");
    }
}

} // namespace intro
