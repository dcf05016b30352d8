// The scene timeline: the preparation, the eight scenes in their fixed order and the
// transitions between them. Its counters are the 16-bit fields of a Timeline, so that a viewer
// can note where it is at a scene frame's start and play on from there later. How each frame
// of a scene is made, and why it looks like fire, is told once at the head of scenes.h.
#include "intro/driver/intro.h"

#include "intro/driver/content.h"
#include "intro/driver/scenes.h"
#include "intro/palette/palette.h"
#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <cstring>

namespace intro {

const Timeline* timeline_now = nullptr;

void timeline() {
    timeline_from(Timeline{});
}

void timeline_from(Timeline t) {
    timeline_now = &t;
    if (t.scene == 0) {
        t.txttxt = content->message.c_str();
        tulli2();
        avaapcx(content->picture.c_str(), content->picture_data);
        // 16-bit, used unsigned from here on.
        t.pk = static_cast<std::uint16_t>(w * h);
        // pic keeps the picture; pcx starts black and is revealed towards it in scene 1.
        std::memcpy(pic, pcx, t.pk);
        std::memset(pcx, 0, t.pk);
        getchars1(static_cast<signed char>(255));
        getchars2(static_cast<signed char>(128));
        t.scene = 1;
    }
    if (t.scene == 1) {
        scene1(t.loppu, t.xy2, t.txtc, t.txttxt, t.pk);
        t.loppu = 0;
        t.scene = 2;
    }
    if (t.scene == 2) {
        scene2(t.loppu, t.xy2, t.txtc, t.txttxt);
        t.loppu = 0;
        t.koko = pulse_radius(t.xy2); // the radius scene 2 drew with
        t.scene = 3;
    }
    if (t.scene == 3) {
        scene3(t.loppu, t.k, t.koko, t.txtc, t.txttxt);
        t.loppu = 0;
        t.scene = 4;
    }
    if (t.scene == 4) {
        scene4(t.loppu, t.txtc, t.txttxt);
        delete[] pcx;
        pcx = nullptr;
        cleer();
        p();
        t.kaanto = 0;
        t.loppu = 0;
        t.scene = 5;
    }
    if (t.scene == 5) {
        scene5(t.loppu, t.kaanto);
        white_flash();
        t.loppu = 0;
        getchars(static_cast<signed char>(255));
        t.scene = 6;
    }
    if (t.scene == 6) {
        scene6(t.loppu, t.xy);
        t.loppu = 0;
        t.scene = 7;
    }
    if (t.scene == 7) {
        scene7(t.loppu, t.xy);
        t.loppu = 0;
        t.scene = 8;
    }
    if (t.scene == 8) {
        scene8(t.loppu, t.xy);
        t.scene = 9;
    }
    timeline_now = nullptr;
}

} // namespace intro
