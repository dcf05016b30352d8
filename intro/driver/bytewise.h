// The whole-frame byte loops that the compiler vectorises: passes.cpp builds them for the
// baseline and passes_avx2.cpp for AVX2, each its own copy (internal linkage), so that the
// linker never takes one instruction set's copy for the other's.
#pragma once

#include <algorithm>
#include <cstdint>

namespace intro::bytewise {
namespace {

// Non-zero bytes of the 16000-byte text layer over the frame's. A mask instead of a choice:
// clang's cost model leaves the choice scalar on SSE2.
inline void text_over(const std::uint8_t* __restrict src, std::uint8_t* __restrict dst) {
    for (int i = 0; i < 16000; ++i) {
        const std::uint8_t t = src[i];
        const std::uint8_t keep = t == 0 ? 0xFF : 0;
        dst[i] = static_cast<std::uint8_t>(t | (dst[i] & keep));
    }
}

// The 64000 picture bytes `step` darker, stopping at 0: a minimum and a subtraction a vector.
inline void darken(std::uint8_t* __restrict d, std::uint8_t step) {
    for (int i = 0; i < 64000; ++i) d[i] = static_cast<std::uint8_t>(d[i] - std::min(d[i], step));
}

} // namespace
} // namespace intro::bytewise
