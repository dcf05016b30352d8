// The whole-buffer passes the scenes run between drawing and presenting: the text layer over
// the frame, the three in-place smoothing sweeps, darkening and the picture's reveal step.
#pragma once

#include <cstdint>

namespace intro {

// Non-zero bytes of pici's 50 rows over dbuf's top rows.
void text_over();
// dbuf[i] <- (left' + self + right) / 3 + 1 for i = 3..63999, ascending, wrapping 256 to 0.
void smooth3_bright();
// Two rounded-up three-point means per step: right neighbour first, then left; reaches 64001.
void smooth3_pair();
// Five-point means mixing in the two pixels below, for i = 3..62999: content rises.
void smooth5_rise();
// Every byte n steps darker, stopping at 0.
void darken(std::int16_t n);
// The first pk bytes of pcx up to 10 steps towards pic, never past it.
void reveal_step(std::uint16_t pk);

// The same passes written as the plain loops they are defined by. The fast ones above must
// match them byte for byte; tests and the benchmark compare the two.
namespace clear {
void text_over();
void smooth3_bright();
void smooth3_pair();
void smooth5_rise();
void darken(std::int16_t n);
void reveal_step(std::uint16_t pk);
} // namespace clear

} // namespace intro
