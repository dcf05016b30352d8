// The PCX layout the loader reads, as functions over the file's bytes: the picture size from
// the header and the run-length pixel data. The loader uses them; tests and the fuzzer call
// them directly, since the loader itself ends the program on a bad file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace intro {

constexpr std::size_t pcx_header_size = 128;
// The most a picture of 65535 pixels can consume: a marker and a value byte per pixel.
constexpr std::size_t pcx_longest_useful_file = pcx_header_size + 2 * 65535;

// Why a file cannot be shown. The system reads any header; these are the files whose picture
// would not fit its buffers: a file that ends inside the 128-byte header, a window maximum of
// 65535 (width or height 0 in 16 bits), or w*h of 65536 pixels or more.
enum class PcxError { none, header_cut_short, empty_picture, picture_too_large };

struct PcxSize {
    PcxError error = PcxError::none;
    std::uint16_t width = 0;  // window maximum X + 1
    std::uint16_t height = 0; // window maximum Y + 1
};

// Reads the window maxima at offsets 8..11 (little-endian) and checks the picture fits.
PcxSize read_pcx_size(std::span<const std::uint8_t> file);

// Decodes the pixel data from offset 128 until every byte of `pixels` is stored. A byte above
// 192 is a run marker: the next byte is stored (marker - 192) times; any other byte, 192
// included, is one pixel. Runs go on across row ends. Past the end of the file every read is
// -1, stored as 255. A run that reaches beyond the last pixel is cut there.
void decode_pcx_pixels(std::span<const std::uint8_t> file, std::span<std::uint8_t> pixels);

} // namespace intro
