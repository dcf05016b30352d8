// The lab's panel drawn: text in the ROM font, strips of colour.
#include "intro/run/lab_panel.h"

#include "intro/pc/font_rom.h"

#include <algorithm>
#include <cmath>

namespace run {
namespace {

// Text and colour strips are queued as items in call order and painted into ARGB buffers one panel
// width across. Text is wrapped as it comes in, and a strip is rendered at once into a buffer of
// its own; pixels() and strips() then put the buffers together when asked. An item holds either
// text or an index into strips_, so the two lists are emptied together. The two heights are set
// while composing, so they match the queued items only after pixels() or strips() has run.
constexpr int glyph = 8;
constexpr int line_height = 10;
constexpr int margin = 4;
constexpr int strip_gap = 4;
constexpr int palette_rows = 16;
constexpr int histogram_rows = 24;
constexpr int history_rows = 12;
constexpr std::uint32_t background = 0xFF181818U;
constexpr int width = pc::lab_panel_width;

std::uint32_t argb(const pc::Rgb& c) {
    return 0xFF000000U | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// Stops at the first character that would cross the right edge, but does not check y: the caller
// must have eight rows left below it. A code outside the font still takes up its cell, left blank.
void draw_text(std::vector<std::uint32_t>& panel, int x, int y, const std::string& text,
               std::uint32_t colour) {
    for (std::size_t i = 0; i < text.size() && x + glyph <= width; ++i, x += glyph) {
        const int code = static_cast<unsigned char>(text[i]);
        if (code < pc::font_first_code || code > pc::font_last_code) continue;
        const std::size_t at = std::size_t(code - pc::font_first_code) * glyph;
        for (int row = 0; row < glyph; ++row) {
            const std::uint8_t bits = pc::font_rom[at + std::size_t(row)];
            std::uint32_t* out = panel.data() + std::size_t(y + row) * width + x;
            for (int col = 0; col < glyph; ++col)
                if ((bits & (0x80U >> col)) != 0) out[col] = colour;
        }
    }
}

// Clips to the buffer on all four sides, with the row count worked out from its size, so callers
// may pass rectangles that hang over an edge.
void fill(std::vector<std::uint32_t>& argb_rows, int x, int y, int w, int h, std::uint32_t c) {
    const int rows = int(argb_rows.size()) / width;
    for (int r = std::max(y, 0); r < std::min(y + h, rows); ++r)
        for (int col = std::max(x, 0); col < std::min(x + w, width); ++col)
            argb_rows[std::size_t(r) * width + std::size_t(col)] = c;
}

} // namespace

// Fills each line as far as it goes. With 10 columns and an indent of 2, "alpha beta gamma" gives
// "alpha beta" (exactly 10), then "  gamma". Empty text gives one empty line. The indent is held
// to half the columns so that a cut word always has room to advance.
std::vector<std::string> wrap_words(const std::string& text, int columns, int indent) {
    std::vector<std::string> out{""};
    const std::string lead(std::size_t(std::clamp(indent, 0, columns / 2)), ' ');
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        for (;;) {
            std::string& line = out.back();
            const bool fresh = line.empty() || line == lead;
            const std::size_t needs = (fresh ? 0 : 1) + word.size();
            if (line.size() + needs <= std::size_t(columns)) {
                line += (fresh ? "" : " ") + word;
                break;
            }
            // The word has a line to itself and still does not fit, so part of it is left over
            // after the cut and goes round again.
            if (fresh) { // longer than a line: cut
                const std::size_t room = std::size_t(columns) - line.size();
                line += word.substr(0, room);
                word = word.substr(room);
            }
            out.push_back(lead);
            // Empty only for a doubled space that met a full line; a cut word always has a
            // remainder.
            if (word.empty()) break;
        }
    }
    return out;
}

void LabPanel::clear() {
    items_.clear();
    strips_.clear();
    lines_.clear();
}

void LabPanel::say(const std::string& text, std::uint32_t colour, int indent) {
    for (std::string& l : wrap_words(text, columns, indent)) {
        // Copied before the next line moves the string away.
        lines_.push_back(l);
        items_.push_back({std::move(l), colour});
    }
}

void LabPanel::palette(const pc::Palette& colours, const std::vector<long>& counts, int marked) {
    // 256 colours two pixels wide, the histogram over them on a log scale (one pixel of a
    // colour still shows), the marked index under them.
    const int left = (width - 512) / 2;
    const bool histogram = !counts.empty();
    Strip s;
    s.rows = (histogram ? histogram_rows : 0) + palette_rows + 4;
    s.argb.assign(std::size_t(width) * std::size_t(s.rows), background);
    if (histogram) {
        // The floor of 1 keeps the divisor below from being log1p(0), which is zero.
        const long most = std::max(1L, *std::max_element(counts.begin(), counts.end()));
        for (std::size_t i = 0; i < 256 && i < counts.size(); ++i) {
            if (counts[i] == 0) continue;
            // If the commonest colour has 64000 pixels, a colour with a single one gets 0.69 /
            // 11.07 * 24 = 1.5, a bar one row high.
            const double share = std::log1p(double(counts[i])) / std::log1p(double(most));
            const int bar = std::max(1, int(share * histogram_rows));
            fill(s.argb, left + 2 * int(i), histogram_rows - bar, 2, bar, panel_grey);
        }
    }
    const int top = histogram ? histogram_rows : 0;
    for (int i = 0; i < 256; ++i)
        fill(s.argb, left + 2 * i, top, 2, palette_rows, argb(colours[std::size_t(i)]));
    // Four pixels wide under a two-pixel colour, so it starts one pixel to the left to sit
    // centred.
    if (marked >= 0) fill(s.argb, left + 2 * marked - 1, top + palette_rows, 4, 4, panel_white);
    // The size before the push is the index the strip is about to get, so the item has to be added
    // first.
    items_.push_back({"", 0, int(strips_.size())});
    strips_.push_back(std::move(s));
}

void LabPanel::history(const std::vector<int>& values, const pc::Palette& colours, long first,
                       long shown) {
    // Each presentation a cell of its index's colour, and below it a bar as high as the index.
    Strip s;
    s.rows = history_rows * 2 + 4;
    s.argb.assign(std::size_t(width) * std::size_t(s.rows), background);
    // Between 1 and 8 pixels a cell, as the panel allows; no values is handled apart to avoid
    // dividing by zero.
    const int cell =
        values.empty() ? 1 : std::max(1, std::min(8, (width - 2 * margin) / int(values.size())));
    const int left = (width - cell * int(values.size())) / 2;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int x = left + cell * int(i);
        const int v = values[i];
        // A negative value leaves its cell blank, and the mark for the presentation shown is left
        // out with it.
        if (v < 0) continue;
        fill(s.argb, x, 0, cell, history_rows, argb(colours[std::size_t(v)]));
        // Index 255 fills all 12 rows and 128 gives 6; those below 22 would round down to nothing,
        // so they get one row.
        const int bar = std::max(1, v * history_rows / 255);
        fill(s.argb, x, 2 * history_rows - bar, cell, bar, panel_grey);
        if (first >= 0 && first + long(i) == shown)
            fill(s.argb, x, 2 * history_rows + 1, cell, 3, panel_white);
    }
    items_.push_back({"", 0, int(strips_.size())});
    strips_.push_back(std::move(s));
}

// `across` and `down` must be at least 1 and no larger than the screen, or the clamps below have
// their bounds reversed.
void LabPanel::close_look(const std::vector<std::uint8_t>& picture, const pc::Palette& colours,
                          int x, int y, int across, int down) {
    const int zoom = std::max(1, (width - 2 * margin) / across);
    Strip s;
    s.rows = down * zoom;
    s.argb.assign(std::size_t(width) * std::size_t(s.rows), background);
    const int left = (width - across * zoom) / 2;
    // Near an edge the window stops at the picture's border instead of centring: with 16 across, x
    // = 3 gives x0 = 0, and the outline moves to the fourth cell.
    const int x0 = std::clamp(x - across / 2, 0, pc::screen_width - across);
    const int y0 = std::clamp(y - down / 2, 0, pc::screen_height - down);
    for (int row = 0; row < down; ++row)
        for (int col = 0; col < across; ++col) {
            const std::size_t at = std::size_t(y0 + row) * pc::screen_width + std::size_t(x0 + col);
            // Positions past the end of a short or empty picture show as colour 0.
            fill(s.argb, left + col * zoom, row * zoom, zoom, zoom,
                 argb(colours[at < picture.size() ? picture[at] : 0]));
        }
    // The pixel itself in a white frame.
    const int px = left + (x - x0) * zoom, py = (y - y0) * zoom;
    fill(s.argb, px, py, zoom, 1, panel_white);
    fill(s.argb, px, py + zoom - 1, zoom, 1, panel_white);
    fill(s.argb, px, py, 1, zoom, panel_white);
    fill(s.argb, px + zoom - 1, py, 1, zoom, panel_white);
    items_.push_back({"", 0, int(strips_.size())});
    strips_.push_back(std::move(s));
}

// The buffer is a member rebuilt by each call, so the reference shows the strips as of the latest
// one. A gap follows every strip, the last included.
const std::vector<std::uint32_t>& LabPanel::strips() {
    strips_height_ = 0;
    for (const Strip& s : strips_) strips_height_ += s.rows + strip_gap;
    strip_pixels_.assign(std::size_t(width) * std::size_t(strips_height_), background);
    int top = 0;
    for (const Strip& s : strips_) {
        std::copy(s.argb.begin(), s.argb.end(),
                  strip_pixels_.begin() + std::ptrdiff_t(top) * width);
        top += s.rows + strip_gap;
    }
    return strip_pixels_;
}

// Two passes over the items: the first adds up the height, the second paints. Both must advance by
// the same amounts, or the copies would run past the buffer. Three lines of text alone make 2 * 4
// + 3 * 10 = 38 rows.
const std::vector<std::uint32_t>& LabPanel::pixels() {
    height_ = margin * 2;
    for (const Item& item : items_)
        height_ += item.strip < 0 ? line_height : strips_[std::size_t(item.strip)].rows + strip_gap;
    pixels_.assign(std::size_t(width) * std::size_t(height_), background);
    int top = margin;
    for (const Item& item : items_) {
        if (item.strip < 0) {
            draw_text(pixels_, margin, top, item.text, item.colour);
            top += line_height;
            continue;
        }
        const Strip& s = strips_[std::size_t(item.strip)];
        std::copy(s.argb.begin(), s.argb.end(), pixels_.begin() + std::ptrdiff_t(top) * width);
        top += s.rows + strip_gap;
    }
    return pixels_;
}

} // namespace run
