// The scene timeline: the preparation, the eight scenes in their fixed order and the
// transitions between them. Its counters are this function's 16-bit locals. How each frame of
// a scene is made, and why it looks like fire, is told once at the head of scenes.h.
#include "intro/driver/intro.h"

#include "intro/driver/content.h"
#include "intro/driver/scenes.h"
#include "intro/palette/palette.h"
#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <cstdint>
#include <cstring>

namespace intro {

void timeline() {
    const char* txttxt = content->message.c_str();
    std::int16_t txtc = 0;
    tulli2();
    std::int16_t xy = 0;
    std::int16_t xy2 = 170;
    std::int16_t k = 0;
    avaapcx(content->picture.c_str(), content->picture_data);
    std::int16_t loppu = 0;
    // 16-bit, used unsigned from here on.
    const auto pk = static_cast<std::uint16_t>(w * h);
    // pic keeps the picture; pcx starts black and is revealed towards it in scene 1.
    std::memcpy(pic, pcx, pk);
    std::memset(pcx, 0, pk);
    getchars1(static_cast<signed char>(255));
    getchars2(static_cast<signed char>(128));

    scene1(loppu, xy2, txtc, txttxt, pk);
    loppu = 0;
    scene2(loppu, xy2, txtc, txttxt);
    loppu = 0;
    const std::int16_t koko = pulse_radius(xy2); // the radius scene 2 drew with
    scene3(loppu, k, koko, txtc, txttxt);
    loppu = 0;
    scene4(loppu, txtc, txttxt);

    delete[] pcx;
    pcx = nullptr;
    cleer();
    p();
    std::int16_t kaanto = 0;
    loppu = 0;
    scene5(loppu, kaanto);

    white_flash();
    loppu = 0;
    getchars(static_cast<signed char>(255));
    scene6(loppu, xy);
    loppu = 0;
    scene7(loppu, xy);
    loppu = 0;
    scene8(loppu, xy);
}

} // namespace intro
