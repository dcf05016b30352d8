// A picture of someone's own made into one the show can reveal: fitted into the box the show
// places its picture in, its brightness mapped onto the fire ramp the show shows it through,
// dithered, written as the PCX the show reads. Standard library only: the page fits the
// pictures its browser decodes with this same code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace remix {

// The show places its picture's top-left pixel at (120, 75), and the picture sits in the middle
// of the screen when it is as large again on the other side of the centre (160, 100).
inline constexpr int box_width = 80, box_height = 50;
// A screen pixel of the 320 x 200 mode, shown at 4:3, is 5 wide to 6 tall.
inline constexpr int pixel_aspect_width = 5, pixel_aspect_height = 6;
// The most pixels a picture may decode to before it is fitted, and its longest side.
inline constexpr std::size_t largest_picture_pixels = std::size_t{1} << 24;
inline constexpr int longest_picture_side = 16384;

// A decoded picture: rows from the top, four bytes a pixel (red, green, blue, alpha).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// Nothing, or why a picture of `width` x `height` pixels is more than a remix takes. Inline, so
// that the images module checks with it too.
inline std::string picture_size_refusal(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) return "the picture is empty";
    if (width > longest_picture_side || height > longest_picture_side ||
        static_cast<std::uint64_t>(width * height) > largest_picture_pixels)
        return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels, larger than a remix takes (" + std::to_string(longest_picture_side) +
               " a side, " + std::to_string(largest_picture_pixels) + " in all)";
    return {};
}

// Where the fitted picture lies in the box, the rest of which is black.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};

// The largest size within the box at which `width` x `height` square pixels keep their shape on
// the screen, centred in the box.
Placement fitted_placement(int width, int height);

// The box's 80 x 50 palette indices for `image`: fitted, each pixel over black (a transparent
// one is black), mapped by brightness onto the fire ramp and dithered.
std::vector<std::uint8_t> fit_picture(const Image& image);

// The brightness the fire ramp shows for each of its 256 indices, in units of 299 R + 587 G +
// 114 B over eight-bit components (0 to 255000), never falling from one index to the next.
const std::vector<std::int32_t>& ramp_brightness();

// A PCX file, run-length encoded, one plane of `width` x `height` indices.
std::vector<std::uint8_t> encode_pcx(int width, int height, std::span<const std::uint8_t> indices);

// A PCX file's picture in colour, for a PCX the show cannot take as it is: eight bits a pixel in
// one plane (through its palette block, or grey without one) or three (red, green, blue).
// Empty `error` on success, otherwise what is wrong.
std::string decode_pcx_image(std::span<const std::uint8_t> file, Image& image);

// True when `file` starts as a PCX file does.
bool looks_like_pcx(std::span<const std::uint8_t> file);

// A PCX whose size fits the box, taken by its indices as the show takes its own picture.
bool fits_box_as_is(std::span<const std::uint8_t> file);

} // namespace remix
