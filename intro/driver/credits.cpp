// Scenes 6 to 8: the credits with the ring of ten balls, then the ring of three and the trails.
#include "intro/driver/content.h"
#include "intro/driver/passes.h"
#include "intro/driver/scenes.h"
#include "intro/geometry/geometry.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

namespace intro {

void rise_and_darken(std::int16_t n, const char* darken_step) {
    if (passes_fuse()) return smooth5_rise_darken(n);
    smooth5_rise();
    step_done("smooth5_rise");
    darken(n);
    step_done(darken_step);
}

void show_credits() {
    showstring(140, 85, content->credits_heading.c_str());
    showstring(140, 115, content->credits_name.c_str());
}

void scene6(std::int16_t& loppu, std::int16_t& xy) {
    // Drawn on a cleared frame and softened before it is shown: no trails in this scene.
    while (scene_goes_on(loppu, scene_length(6))) {
        step_done("start");
        ++loppu;
        cleer();
        step_done("cleer");
        ++xy;
        show_credits();
        step_done("show_credits");
        pa_ymp(50, xy, 10);
        step_done("pa_ymp");
        if (passes_fuse()) {
            smooth3_pair_darken(2);
        } else {
            smooth3_pair();
            step_done("smooth3_pair");
            darken(2);
            step_done("darken(2)");
        }
        p();
        step_done("p");
    }
}

void scene7(std::int16_t& loppu, std::int16_t& xy) {
    // Not cleared: the credits and the ten balls rise and fade under the three new ones.
    while (scene_goes_on(loppu, scene_length(7))) {
        step_done("start");
        ++loppu;
        ++xy;
        pa_ymp2(50, static_cast<std::int16_t>(2 * xy), 10);
        step_done("pa_ymp2");
        rise_and_darken(5, "darken(5)");
        p();
        step_done("p");
    }
}

void scene8(std::int16_t& loppu, std::int16_t xy) {
    while (scene_goes_on(loppu, scene_length(8))) {
        step_done("start");
        ++loppu;
        pa_ymp2(50, static_cast<std::int16_t>(2 * xy), 10);
        step_done("pa_ymp2");
        rise_and_darken(5, "darken(5)");
        p();
        step_done("p");
    }
}

} // namespace intro
