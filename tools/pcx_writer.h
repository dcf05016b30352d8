// Writes an 8-bit, one-plane, run-length encoded PCX with a 256-colour palette block, as image
// viewers and the show's loader both read it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tools {

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
};

// The whole file: 128-byte header, each row encoded on its own (padded to an even byte
// count), then 0x0C and 768 palette bytes.
std::vector<std::uint8_t> encode_pcx(std::uint16_t width, std::uint16_t height,
                                     std::span<const std::uint8_t> pixels,
                                     const std::array<Rgb8, 256>& palette);

} // namespace tools
