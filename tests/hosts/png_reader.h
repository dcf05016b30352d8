// Reads a PNG back with libpng, as it is stored: the tests' view of a written frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hosts_test {

struct DecodedPng {
    std::uint32_t width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<std::uint8_t> rgb_palette; // PLTE: red, green, blue per entry
    std::vector<std::uint8_t> pixels;      // one byte per pixel, row-major
    bool has_phys = false;
    std::uint32_t phys_x = 0, phys_y = 0;
    int phys_unit = -1;
};

// The decoded file, or an empty `error` naming what failed.
struct ReadPng {
    DecodedPng png;
    std::string error;
};

ReadPng read_png(const std::string& path);

} // namespace hosts_test
