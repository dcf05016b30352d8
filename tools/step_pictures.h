// The pictures made of a frame's steps: crops, enlargements, differences, labelled sheets, the
// palette ramp and the legend of the differences. Labels are the ROM font, drawn by the show's
// own string drawing.
#pragma once

#include "intro/pc/vga.h"
#include "intro/run/difference.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Colour indices, row-major from the top left.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    Image() = default;
    Image(int w, int h, std::uint8_t fill = 0)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

struct Region {
    int x = 0, y = 0, width = 0, height = 0;
};

// The 320x200 screen of 64000 picture bytes.
Image screen_image(const std::vector<std::uint8_t>& picture_bytes);
// `region`, which lies inside `image`.
Image crop(const Image& image, Region region);
// Each pixel a zoom x zoom block, so single pixels show.
Image enlarge(const Image& image, int zoom);

// How a step changed the buffer, pixel by pixel, in the indices of difference_palette():
// 0 unchanged, 1..126 brighter by that many steps (126: 126 or more), 127..252 darker by
// 1..126.
Image difference(const Image& before, const Image& after);
// The colours of those indices (intro/run/difference.h).
using run::difference_grey;
using run::difference_palette;
using run::difference_white;

struct Change {
    long pixels = 0, brighter = 0, darker = 0;
    int most_up = 0, most_down = 0; // the largest rise and fall, in steps
};
Change change_between(const Image& before, const Image& after);

// `text` in the ROM font at (x, y), colour `ink` on 0, cut at the image's edges and at 40
// characters. Draws with showstring into the frame buffer's top rows, so it is for after a
// show has run.
void draw_text(Image& image, int x, int y, std::string_view text, std::uint8_t ink);

struct Panel {
    std::string label;
    Image image;
};
// The panels in rows of `columns`, each under its label (colour `ink`; cut before its colon,
// or shorter, where it is wider than the panel) in a one-pixel frame of colour `frame`, on 0.
Image sheet(const std::vector<Panel>& panels, int columns, std::uint8_t ink, std::uint8_t frame);

// Index 0 to 255 left to right, two pixels each, with its title, its three stretches named
// and ticks numbered, in the palette of the frames (white is 255, black 0).
Image palette_ramp();
// The colours of difference_palette() on a scale of steps, for beside the differences.
Image difference_legend();

} // namespace tools
