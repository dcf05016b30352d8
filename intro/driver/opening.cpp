// Scenes 1 to 4: the picture, the pentagram pulsing, spiralling away and shrinking, the message,
// and the fade that leaves only the message.
#include "intro/driver/passes.h"
#include "intro/driver/scenes.h"
#include "intro/geometry/geometry.h"
#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <cstring>

namespace intro {

StepWatch step_watch = nullptr;

bool scene_goes_on(std::int16_t loppu, std::int16_t length) {
    if (kbhit() != 0) return false;
    return loppu < length;
}

void message_step(std::int16_t& txtc, const char* txttxt) {
    if ((txtc & 1) == 0) {
        showstring1(10, 10, txttxt);
    } else {
        showstring2(10, 10, txttxt);
    }
    text_over();
    ++txtc;
}

namespace {

// What follows p() in scenes 1 to 3: smooth3_bright, smooth3_pair, then darken(6), or in
// scene 3 blur six times, which does the same.
void smooth_and_darken(bool six_blurs) {
    if (passes_fuse()) return smooth3_bright_pair_darken(6);
    smooth3_bright();
    step_done("smooth3_bright");
    smooth3_pair();
    step_done("smooth3_pair");
    if (six_blurs) {
        for (int n = 0; n < 6; ++n) blur();
        step_done("blur x6");
    } else {
        darken(6);
        step_done("darken(6)");
    }
}

} // namespace

std::int16_t pulse_radius(std::int16_t xy2) {
    return trunc16(static_cast<double>(sin(angle(xy2, 100))) * 120 + 150);
}

void scene1(std::int16_t& loppu, std::int16_t& xy2, std::int16_t& txtc, const char* txttxt,
            std::uint16_t pk) {
    while (scene_goes_on(loppu, scene_length(1))) {
        step_done("start");
        ++loppu;
        // The picture is drawn in frames 66 to 114: rising by up to 10 a frame until 89,
        // complete from 90; afterwards the passes smear what is left of it.
        if (loppu >= 66 && loppu <= 89) {
            reveal_step(pk);
            naytapcx(picture_x, picture_y);
            step_done("naytapcx");
        }
        if (loppu == 90) {
            std::memcpy(pcx, pic, pk);
            naytapcx(picture_x, picture_y);
            step_done("naytapcx");
        }
        if (loppu >= 91 && loppu <= 114) {
            naytapcx(picture_x, picture_y);
            step_done("naytapcx");
        }
        ++xy2;
        pensa(160, 100, pulse_radius(xy2), 255);
        step_done("pensa");
        picicleer();
        message_step(txtc, txttxt);
        step_done("text_over");
        p();
        step_done("p");
        smooth_and_darken(false);
    }
}

void scene2(std::int16_t& loppu, std::int16_t xy2, std::int16_t& txtc, const char* txttxt) {
    while (scene_goes_on(loppu, scene_length(2))) {
        step_done("start");
        ++loppu;
        pensa(160, 100, pulse_radius(xy2), 255);
        step_done("pensa");
        picicleer();
        message_step(txtc, txttxt);
        step_done("text_over");
        p();
        step_done("p");
        smooth_and_darken(false);
    }
}

void scene3(std::int16_t& loppu, std::int16_t& k, std::int16_t koko, std::int16_t& txtc,
            const char* txttxt) {
    while (scene_goes_on(loppu, scene_length(3))) {
        step_done("start");
        ++loppu;
        k = static_cast<std::int16_t>(k + 2);
        // One counter-clockwise turn in 80 frames while the path widens and the star shrinks.
        const float a = angle(loppu, 40);
        const auto shrink = static_cast<std::int16_t>(koko * loppu);
        pensa(trunc16(static_cast<double>(sin(a)) * k + 160),
              trunc16(static_cast<double>(cos(a)) * k + 100),
              static_cast<std::int16_t>(koko - shrink / 80), 255);
        step_done("pensa");
        picicleer();
        message_step(txtc, txttxt);
        step_done("text_over");
        p();
        step_done("p");
        smooth_and_darken(true);
    }
}

void scene4(std::int16_t& loppu, std::int16_t& txtc, const char* txttxt) {
    // No keyboard test. The layer is not cleared: each string rewrites its whole cells. The
    // message is shown a step darker than its glyphs, since blur follows the compositing.
    do {
        step_done("start");
        message_step(txtc, txttxt);
        step_done("text_over");
        blur();
        step_done("blur");
        p();
        step_done("p");
        ++loppu;
    } while (loppu < scene_length(4));
}

} // namespace intro
