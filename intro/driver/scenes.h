// The eight scenes of the timeline, where their frames fall in a run, and what their frames
// share. The timeline's state lives in a Timeline (intro.h); each scene takes the counters it reads
// or moves.
//
// How a frame is made. A scene frame is a fixed list of calls: the figures are drawn into the
// frame buffer dbuf (the picture, the pentagram, the cube's edges, the balls, the credits); in
// scenes 1 to 4 the message is written into the text layer pici and laid over dbuf's top rows
// (text_over); p() shows dbuf. The passes of passes.h then rework dbuf in place: smoothing
// sweeps average each byte with its neighbours, darken takes a few steps off every byte, and
// the next frame draws over what they left. Nothing is erased between frames (scene 6 alone
// clears), so every figure leaves a trail that spreads, dims and, under smooth5_rise, which
// mixes in the two pixels below, rises. Where passes run before p() (scenes 4, 6, 7 and 8)
// they show in the same frame; after it (scenes 1, 2, 3 and 5) they shape what the next frame
// draws over.
//
// Why that looks like fire: the bytes are colour indices, not colours, and tulli2's ramp runs
// from black through red (0..127) and yellow (128..191) to white (192..255). A stroke of 255
// is white; as the passes average it into its neighbours and lower it, its trail goes
// through yellow and red to black, hot at the core and cooling at the edges, like a flame.
#pragma once

#include "intro/driver/passes.h"

#include <cstdint>

namespace intro {

// Presentations of a run that no key cuts short, numbered from 1 as the hosts count them.
struct Shown {
    long first, last;
    constexpr long count() const { return last - first + 1; }
};

// Where each scene's frames fall, scene 1 first. Between scenes 4 and 5 the cleared frame is
// shown once; the white flash shows two frames before scene 6 and two after scene 8.
inline constexpr Shown scenes_shown[8] = {{1, 180},   {181, 215}, {216, 295}, {296, 395},
                                          {397, 556}, {559, 658}, {659, 758}, {759, 793}};
inline constexpr long black_frame_shown = 396;
inline constexpr Shown white_flash_shown = {557, 558};
inline constexpr Shown closing_flash_shown = {794, 795};
inline constexpr long full_run_shown = 795;

// Frames scene n (1..8) draws when no key ends it early.
constexpr std::int16_t scene_length(int n) {
    return static_cast<std::int16_t>(scenes_shown[n - 1].count());
}

static_assert(scenes_shown[3].last + 1 == black_frame_shown &&
              black_frame_shown + 1 == scenes_shown[4].first);
static_assert(scenes_shown[4].last + 1 == white_flash_shown.first &&
              white_flash_shown.last + 1 == scenes_shown[5].first);
static_assert(scenes_shown[7].last + 1 == closing_flash_shown.first &&
              closing_flash_shown.last == full_run_shown);

// The picture's top-left corner in the frame while scene 1 draws it.
inline constexpr std::int16_t picture_x = 120, picture_y = 75;

// A look inside the scene frames, for tools that show how a frame is made. When set, it is
// called with "start" as each scene frame begins, then after each step that draws into dbuf,
// reworks it or shows it, with the step's call as the scene writes it ("pensa", "p",
// "darken(6)"). Null in the show, where a step costs one test and changes nothing.
using StepWatch = void (*)(const char* step);
extern StepWatch step_watch;
inline void step_done(const char* step) {
    if (step_watch != nullptr) step_watch(step);
}
// Passes that follow each other run fused into one sweep (passes.h) when no watch looks between
// them and none is turned off; otherwise each runs as its own step.
inline bool passes_fuse() {
    return step_watch == nullptr && passes_off == 0;
}

// The scene loop's test before every frame: a waiting key (never read) or a full scene ends it.
bool scene_goes_on(std::int16_t loppu, std::int16_t length);
// The message into the text layer, colour 255 on even txtc and 128 on odd, composited over the
// frame; then txtc moves on.
void message_step(std::int16_t& txtc, const char* txttxt);
// The pentagram's pulsing radius at phase xy2: 150 + 120 sin(xy2/100 pi).
std::int16_t pulse_radius(std::int16_t xy2);
// smooth5_rise and darken(n), two steps (the second's call written as darken_step) or one sweep.
void rise_and_darken(std::int16_t n, const char* darken_step);
// The credits' two lines in chars3, into the frame.
void show_credits();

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
