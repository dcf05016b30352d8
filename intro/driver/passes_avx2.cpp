// The three smoothing sweeps on AVX2's 64 lanes, and the byte loops on its 32-byte vectors.
// This file alone is built for AVX2; passes.cpp calls it only on a CPU that has it.
#include "intro/driver/bytewise.h"
#include "intro/driver/chains.h"

#include "intro/text/text.h"
#include "intro/video/video.h"

#if defined(__AVX2__)

namespace intro::avx2 {

void smooth3_bright() {
    lanes::smooth3_bright<__m256i>();
}

void smooth3_pair() {
    lanes::smooth3_pair<__m256i>();
}

void smooth5_rise() {
    lanes::smooth5_rise<__m256i>();
}

void text_over() {
    bytewise::text_over(pici, dbuf);
}

void darken(std::uint8_t step) {
    bytewise::darken(dbuf, step);
}

void smooth3_bright_pair_darken(std::uint16_t dim) {
    lanes::smooth3_bright_pair<__m256i>(dim);
}

void smooth3_pair_darken(std::uint16_t dim) {
    lanes::smooth3_pair<__m256i>(dim);
}

void smooth5_rise_darken(std::uint16_t dim) {
    lanes::smooth5_rise<__m256i>(dim);
}

} // namespace intro::avx2

#endif
