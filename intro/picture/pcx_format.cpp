// The PCX header fields and run-length pixel data that the loader reads.
#include "intro/picture/pcx_format.h"

#include <algorithm>

namespace intro {

namespace {

constexpr std::size_t window_max_x = 8;
constexpr std::size_t window_max_y = 10;
constexpr int end_of_file = -1;

// One byte of the file as the C library's getc reports it: 0..255, or -1 past the end.
class ByteReader {
  public:
    ByteReader(std::span<const std::uint8_t> file, std::size_t offset)
        : file_(file), next_(offset) {}
    int get() { return next_ < file_.size() ? file_[next_++] : end_of_file; }

  private:
    std::span<const std::uint8_t> file_;
    std::size_t next_;
};

// The maximum is stored as a 16-bit field; the size is one more, taken modulo 65536.
std::uint16_t size_from_window_max(std::span<const std::uint8_t> file, std::size_t at) {
    return static_cast<std::uint16_t>(file[at] + 256 * file[at + 1] + 1);
}

} // namespace

PcxSize read_pcx_size(std::span<const std::uint8_t> file) {
    if (file.size() < pcx_header_size) return {PcxError::header_cut_short};
    const std::uint16_t width = size_from_window_max(file, window_max_x);
    const std::uint16_t height = size_from_window_max(file, window_max_y);
    if (width == 0 || height == 0) return {PcxError::empty_picture};
    if (std::uint32_t{width} * height > 65535) return {PcxError::picture_too_large};
    return {PcxError::none, width, height};
}

void decode_pcx_pixels(std::span<const std::uint8_t> file, std::span<std::uint8_t> pixels) {
    ByteReader in(file, pcx_header_size);
    std::size_t i = 0;
    while (i < pixels.size()) {
        const int v = in.get();
        if (v > 192) {
            // A value byte past the end reads -1, stored as its low 8 bits: 255.
            const auto value = static_cast<std::uint8_t>(in.get());
            const std::size_t run = std::min<std::size_t>(v - 192, pixels.size() - i);
            std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(i), run, value);
            i += run;
        } else {
            pixels[i++] = static_cast<std::uint8_t>(v);
        }
    }
}

} // namespace intro
