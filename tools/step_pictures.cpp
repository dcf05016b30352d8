// Crops, enlargements, differences and sheets of a frame's steps, and the two legends.
#include "tools/step_pictures.h"

#include "intro/run/difference.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tools {
namespace {

// Builds images of colour indices in memory: screens, crops, enlargements, per-pixel differences,
// labelled sheets and two legends. Text goes through draw_text, which borrows the top eight rows
// of the show's frame buffer, copies them into a strip and hands that to blit. The sheet and the
// legends size a fresh image first, then paint bars, frames and labels into it in order, later
// paint covering earlier. Only blit clips at the target's edges; fill and at take coordinates as
// given, so layout arithmetic must stay inside the image.
constexpr int screen_width = 320;
constexpr int screen_height = 200;
constexpr int glyph = 8;       // the ROM font's cells are 8x8
constexpr int most_chars = 40; // a 320-pixel row of cells
using run::difference_index;

// Index 0 is copied like any other colour, so a text strip also blackens the ground behind its
// letters.
void blit(Image& onto, const Image& image, int x, int y) {
    for (int row = 0; row < image.height; ++row)
        for (int col = 0; col < image.width; ++col) {
            const int tx = x + col, ty = y + row;
            if (tx >= 0 && tx < onto.width && ty >= 0 && ty < onto.height)
                onto.at(tx, ty) = image.at(col, row);
        }
}

void fill(Image& image, Region r, std::uint8_t colour) {
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) image.at(x, y) = colour;
}

// `text` centred on column x, kept inside the image.
void draw_centred(Image& image, int x, int y, std::string_view text, std::uint8_t ink) {
    const int width = static_cast<int>(text.size()) * glyph;
    // std::clamp needs its lower bound no greater than its upper, so the text must be no wider
    // than the image.
    draw_text(image, std::clamp(x - width / 2, 0, image.width - width), y, text, ink);
}

// A label cut to `width` pixels: before its colon when that fits, else where the space ends.
std::string fitted(const std::string& label, int width) {
    // At least one character is kept, even for a panel narrower than a glyph.
    const std::size_t fits = static_cast<std::size_t>(std::max(width / glyph, 1));
    if (label.size() <= fits) return label;
    const std::size_t colon = label.find(':');
    // The colon's position equals the length of the text before it. "step 3: fade" in 66 pixels
    // has room for 8 characters and becomes "step 3"; in 40 pixels it is cut to "step ".
    if (colon != std::string::npos && colon <= fits) return label.substr(0, colon);
    return label.substr(0, fits);
}

} // namespace

Image screen_image(const std::vector<std::uint8_t>& picture_bytes) {
    Image image(screen_width, screen_height);
    // The count comes from the image, so picture_bytes must hold at least 64000 bytes.
    std::copy_n(picture_bytes.begin(), image.pixels.size(), image.pixels.begin());
    return image;
}

Image crop(const Image& image, Region region) {
    Image part(region.width, region.height);
    for (int y = 0; y < region.height; ++y)
        for (int x = 0; x < region.width; ++x) part.at(x, y) = image.at(region.x + x, region.y + y);
    return part;
}

Image enlarge(const Image& image, int zoom) {
    Image big(image.width * zoom, image.height * zoom);
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) big.at(x, y) = image.at(x / zoom, y / zoom);
    return big;
}

Image difference(const Image& before, const Image& after) {
    Image change(after.width, after.height);
    // The loop is sized by `after`, so `before` must have at least as many pixels, laid out with
    // the same width.
    for (std::size_t i = 0; i < change.pixels.size(); ++i)
        change.pixels[i] = difference_index(int{after.pixels[i]} - int{before.pixels[i]});
    return change;
}

Change change_between(const Image& before, const Image& after) {
    Change change;
    for (std::size_t i = 0; i < after.pixels.size(); ++i) {
        const int delta = int{after.pixels[i]} - int{before.pixels[i]};
        if (delta == 0) continue;
        ++change.pixels;
        if (delta > 0) {
            ++change.brighter;
            change.most_up = std::max(change.most_up, delta);
        } else {
            ++change.darker;
            // Falls are kept as positive sizes: 200 to 150 gives a delta of -50 and counts as 50.
            change.most_down = std::max(change.most_down, -delta);
        }
    }
    return change;
}

void draw_text(Image& image, int x, int y, std::string_view text, std::uint8_t ink) {
    // Forty cells of 8 pixels fill one 320-pixel buffer row; the copy also supplies the
    // terminating null that c_str promises.
    const std::string line(text.substr(0, most_chars));
    intro::getchars(static_cast<signed char>(ink));
    // Clears the eight rows first, or what the buffer held before would show around the letters.
    std::memset(intro::dbuf, 0, static_cast<std::size_t>(glyph) * screen_width);
    intro::showstring(0, 0, line.c_str());
    Image strip(static_cast<int>(line.size()) * glyph, glyph);
    // Rows lie 320 bytes apart in the buffer but only strip.width apart in the strip, so each is
    // copied separately.
    for (int row = 0; row < glyph; ++row)
        std::memcpy(&strip.at(0, row), intro::dbuf + row * screen_width, strip.width);
    blit(image, strip, x, y);
}

Image sheet(const std::vector<Panel>& panels, int columns, std::uint8_t ink, std::uint8_t frame) {
    constexpr int margin = 8, label_height = glyph + 3;
    int cell_width = 0, cell_height = 0;
    for (const Panel& p : panels) {
        // The extra 2 is the frame's one pixel on either side.
        cell_width = std::max(cell_width, p.image.width + 2);
        cell_height = std::max(cell_height, label_height + p.image.height + 2);
    }
    const int count = static_cast<int>(panels.size());
    // Rounds up, so 7 panels in 3 columns take 3 rows; columns must be above zero.
    const int rows = (count + columns - 1) / columns;
    const int used_columns = std::min(count, columns);
    // One margin precedes each cell and one closes the row: two cells 102 wide give 8 + 2 * 110 =
    // 228.
    Image out(margin + used_columns * (cell_width + margin),
              margin + rows * (cell_height + margin));
    for (int n = 0; n < count; ++n) {
        const int x = margin + (n % columns) * (cell_width + margin);
        const int y = margin + (n / columns) * (cell_height + margin);
        const Image& image = panels[n].image;
        draw_text(out, x, y, fitted(panels[n].label, image.width + 2), ink);
        // The frame is a solid block; the image laid over it one pixel in leaves just the border,
        // so this must come before the blit.
        fill(out, {x, y + label_height, image.width + 2, image.height + 2}, frame);
        blit(out, image, x + 1, y + label_height + 1);
    }
    return out;
}

Image palette_ramp() {
    constexpr int margin = 16, per_index = 2, top = 32, ramp_height = 32;
    Image out(2 * margin + 256 * per_index, 88);
    // The second of an index's two columns: index 64 gives 16 + 128 + 1 = 145.
    auto centre = [&](int index) { return margin + index * per_index + per_index / 2; };
    draw_text(out, margin, 6, "the fire palette: colour index 0 to 255", 255);
    draw_centred(out, centre(64), 20, "black to red", 255);
    draw_centred(out, centre(160), 20, "to yellow", 255);
    draw_centred(out, centre(224), 20, "to white", 255);
    for (int index = 0; index < 256; ++index)
        fill(out, {margin + index * per_index, top, per_index, ramp_height},
             static_cast<std::uint8_t>(index));
    for (int index = 0; index < 256; index += 32) {
        const bool numbered = index % 64 == 0;
        fill(out, {centre(index), top + ramp_height, 1, numbered ? 6 : 3}, 255);
        if (numbered) draw_centred(out, centre(index), 72, std::to_string(index), 255);
    }
    // The loop's last tick is at 224, so the end of the scale gets its own.
    fill(out, {centre(255), top + ramp_height, 1, 6}, 255);
    draw_centred(out, centre(255), 72, "255", 255);
    return out;
}

Image difference_legend() {
    constexpr int margin = 24, octave = 32, octaves = 7, side = octave * octaves, middle = 16;
    constexpr int top = 32, bar_height = 24;
    // With these sizes zero is 248 and right is 264, the first columns of the middle box and the
    // brighter half.
    const int left = margin, zero = margin + side, right = zero + middle;
    Image out(2 * margin + 2 * side + middle, 84);
    constexpr std::uint8_t ink = difference_white;
    draw_text(out, margin, 6, "change of a pixel's index in one step", ink);
    draw_centred(out, left + side / 2, 20, "darker", ink);
    draw_centred(out, zero + middle / 2, 20, "0", ink);
    draw_centred(out, right + side / 2, 20, "brighter", ink);
    // A grey outline, so that the black of "unchanged" shows as a box of its own.
    fill(out, {left - 1, top - 1, 2 * side + middle + 2, bar_height + 2}, difference_grey);
    fill(out, {zero, top, middle, bar_height}, 0);
    for (int u = 0; u < side; ++u) {
        // A change of 2^(u / octave) steps, doubling every octave.
        const int m = static_cast<int>(std::lround(std::exp2(double(u) / octave)));
        fill(out, {right + u, top, 1, bar_height}, difference_index(m));
        // Mirrors the brighter half, starting one column left of the middle box.
        fill(out, {zero - 1 - u, top, 1, bar_height}, difference_index(-m));
    }
    for (int k = 0; k <= octaves; ++k) {
        // The seventh doubling would be 128, but the indices stop telling changes apart at 126.
        const std::string steps = k == octaves ? "126+" : std::to_string(1 << k);
        const int length = k % 2 == 0 ? 6 : 3;
        fill(out, {right + k * octave, top + bar_height, 1, length}, ink);
        fill(out, {zero - 1 - k * octave, top + bar_height, 1, length}, ink);
        // Numbers 1, 4, 16, 64 and the end.
        if (k % 2 == 0 || k == octaves) {
            draw_centred(out, right + k * octave, 66, steps, ink);
            draw_centred(out, zero - 1 - k * octave, 66, steps, ink);
        }
    }
    return out;
}

} // namespace tools
