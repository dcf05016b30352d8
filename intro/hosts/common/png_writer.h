// Screens as indexed PNG files: the 320x200 colour indices, the 256 colours beside them, and the
// pixel shape of the 4:3 monitor they were made for (or square, for a screen already scaled
// to 4:3).
#pragma once

#include "intro/pc/frame.h"
#include "intro/pc/status.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct libdeflate_compressor;

namespace hosts {

// A pixel of the 320x200 mode on a 4:3 monitor is 6/5 as tall as it is wide; pHYs says so as
// 6 pixels a unit across and 5 down.
constexpr std::uint32_t png_pixels_per_unit_x = 6;
constexpr std::uint32_t png_pixels_per_unit_y = 5;

// The pixels' shape a PNG file records: the VGA's 5:6, or square.
enum class PixelShape { vga, square };

// libdeflate's level for the frames (bench/README.md has the measurements behind the choice).
// Another level gives other bytes for the same pixels.
constexpr int png_compression_level = 6;

// An indexed PNG encoder that keeps its memory from one frame to the next: libpng's state is
// placed in memory it holds, and the compressor and its buffers stay, so after the first frame
// a run allocates nothing and touches no new pages. One thread at a time; give each thread its
// own.
class PngMemory;
class PngEncoder {
  public:
    // `level` is libdeflate's, 1 to 12.
    explicit PngEncoder(int level = png_compression_level);
    ~PngEncoder();
    PngEncoder(const PngEncoder&) = delete;
    PngEncoder& operator=(const PngEncoder&) = delete;

    // Encodes a frame as an 8-bit indexed PNG whose PLTE holds its palette in full. Returns
    // the file's bytes in `png`.
    pc::Status encode(const pc::Frame& frame, std::vector<std::uint8_t>& png,
                      PixelShape shape = PixelShape::vga);

    // Writes the frame to `path`, which must not exist: the file appears whole or not at all
    // and never replaces another. A failure names the path.
    pc::Status write(const std::string& path, const pc::Frame& frame,
                     PixelShape shape = PixelShape::vga);

  private:
    struct FreeCompressor {
        void operator()(libdeflate_compressor* c) const;
    };
    int level_;
    std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor_; // made at the first frame
    std::unique_ptr<PngMemory> memory_;
    std::vector<std::uint8_t> rows_;       // the filtered rows
    std::vector<std::uint8_t> image_data_; // the rows compressed, at the front
    std::vector<std::uint8_t> bytes_;      // the last file written
};

// One frame with an encoder of its own: the same bytes as PngEncoder gives.
pc::Status encode_indexed_png(const pc::Frame& frame, std::vector<std::uint8_t>& png);
pc::Status write_indexed_png(const std::string& path, const pc::Frame& frame,
                             PixelShape shape = PixelShape::vga);

// An 8-bit RGBA picture (the program's icon), rows of `width` pixels top down, written to
// `path` (replacing it: it is a build product). A failure names the path.
pc::Status write_rgba_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int width,
                          int height);

} // namespace hosts
