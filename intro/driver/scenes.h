// The eight scenes of the timeline and what their frames share. The timeline's state lives in
// timeline(); each scene takes the counters it reads or moves.
#pragma once

#include <cstdint>

namespace intro {

// The scene loop's test before every frame: a waiting key (never read) or a full scene ends it.
bool scene_goes_on(std::int16_t loppu, std::int16_t length);
// The message into the text layer, colour 255 on even txtc and 128 on odd, composited over the
// frame; then txtc moves on.
void message_step(std::int16_t& txtc, const char* txttxt);
// The pentagram's pulsing radius at phase xy2: 150 + 120 sin(xy2/100 pi).
std::int16_t pulse_radius(std::int16_t xy2);

// 180 frames: the picture rises from black under the pulsing star; the message flickers.
void scene1(std::int16_t& loppu, std::int16_t& xy2, std::int16_t& txtc, const char* txttxt,
            std::uint16_t pk);
// 35 frames: the star turns on at the radius scene 1 left.
void scene2(std::int16_t& loppu, std::int16_t xy2, std::int16_t& txtc, const char* txttxt);
// 80 frames: the star spirals outwards on a growing path and shrinks from koko to nothing.
void scene3(std::int16_t& loppu, std::int16_t& k, std::int16_t koko, std::int16_t& txtc,
            const char* txttxt);
// 100 frames, no keyboard test: everything but the message fades a step a frame.
void scene4(std::int16_t& loppu, std::int16_t& txtc, const char* txttxt);
// 160 frames: the wire-frame cube spins over its own rising trails.
void scene5(std::int16_t& loppu, std::int16_t& kaanto);
// 100 frames: the credits and a turning ring of ten balls.
void scene6(std::int16_t& loppu, std::int16_t& xy);
// 100 frames: a ring of three balls turns while the credits rise and fade.
void scene7(std::int16_t& loppu, std::int16_t& xy);
// 35 frames: the three-ball ring stands still while its trails fade.
void scene8(std::int16_t& loppu, std::int16_t xy);

} // namespace intro
