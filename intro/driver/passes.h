// Every whole-buffer pass, all in one place: the text layer over the frame, the three in-place
// smoothing sweeps, the darkening and brightening steps, and the picture's reveal step.
// scenes.h says how they turn a frame into the next one; each pass below has its arithmetic
// and, after "You see:", what it does on the screen.
#pragma once

#include <cstdint>

namespace intro {

// Non-zero bytes of pici's 50 rows over dbuf's top rows.
// You see: the message standing sharp over the frame until the next passes smear it.
void text_over();
// dbuf[i] <- (left' + self + right) / 3 + 1 for i = 3..63999, ascending, wrapping 256 to 0.
// You see: everything warms one step and bright parts smear rightwards; three 255s wrap to 0,
// black flecks inside white.
void smooth3_bright();
// Two rounded-up three-point means per step: right neighbour first, then left; reaches 64001.
// You see: a soft sideways blur that widens every stroke.
void smooth3_pair();
// Five-point means mixing in the two pixels below, for i = 3..62999.
// You see: content rises, trails climb like flames.
void smooth5_rise();
// Every byte n steps darker, stopping at 0.
// You see: everything fades n steps towards black.
void darken(std::int16_t n);
// The system's one-step darken: every non-zero byte minus one, which is darken(1).
// You see: everything fades one step.
void blur();
// Every byte one step brighter, wrapping 255 to 0. No scene runs it.
// You see: everything warms one step; white turns black.
void palep();
// The first pk bytes of pcx up to 10 steps towards pic, never past it.
// You see: the picture rising out of black, its dim parts lit first, its hottest last.
void reveal_step(std::uint16_t pk);

// Passes that follow each other in a frame, fused into one sweep where their order allows: the
// same bytes as the calls in turn, with fewer trips over the frame. The scenes take them only
// when no one watches the steps between (scenes.h) and no pass is turned off; with a pass off
// they make the calls in turn, each testing its own.
// smooth3_bright, smooth3_pair, darken(n).
void smooth3_bright_pair_darken(std::int16_t n);
// smooth3_pair, darken(n).
void smooth3_pair_darken(std::int16_t n);
// smooth5_rise, darken(n).
void smooth5_rise_darken(std::int16_t n);

// Kinds of pass the lab may turn off, each a bit of passes_off, in the order of its keys 1 to 6.
enum Pass : unsigned {
    pass_smooth3_bright = 1U << 0,
    pass_smooth3_pair = 1U << 1,
    pass_smooth5_rise = 1U << 2,
    pass_darken = 1U << 3,
    pass_blur = 1U << 4,
    pass_reveal_step = 1U << 5,
};
inline constexpr int pass_kinds = 6;
inline constexpr const char* pass_names[pass_kinds] = {
    "smooth3_bright", "smooth3_pair", "smooth5_rise", "darken", "blur", "reveal_step"};
// The passes that do nothing when called, so that a reader sees the show without them. 0 in
// the show, where each pass pays one test of it.
extern unsigned passes_off;

// The vectors the three sweeps run on: the widest that both the CPU and the build have, up to
// `most` (AVX2 by default). The tests and benchmarks limit them to SSE2 to hold each path
// against the plain loops on any machine; a build without SSE2 runs folded loops (none).
enum class Lanes { none, sse2, avx2 };
void limit_lanes(Lanes most);
Lanes lanes_in_use();

// The same passes written as the plain loops they are defined by. The fast ones above must
// match them byte for byte; tests and the benchmark compare the two.
namespace plain {
void text_over();
void smooth3_bright();
void smooth3_pair();
void smooth5_rise();
void darken(std::int16_t n);
void blur();
void palep();
void reveal_step(std::uint16_t pk);
void smooth3_bright_pair_darken(std::int16_t n);
void smooth3_pair_darken(std::int16_t n);
void smooth5_rise_darken(std::int16_t n);
} // namespace plain

} // namespace intro
