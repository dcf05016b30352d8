// The lab's panel: lines of text in the ROM font, wrapped at spaces to its width, and the strips
// it draws under them (the palette with a histogram over it, a pixel's index across frames),
// into ARGB pixels lab_panel_width across. The lab says what it shows; this draws it.
#pragma once

#include "intro/pc/lab_screen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace run {

inline constexpr std::uint32_t panel_grey = 0xFFB8B8B8U;
inline constexpr std::uint32_t panel_white = 0xFFFFFFFFU;
inline constexpr std::uint32_t panel_warning = 0xFFFF7040U;
inline constexpr std::uint32_t panel_dim = 0xFF808080U;

class LabPanel {
  public:
    // Characters a line holds.
    static constexpr int columns = pc::lab_panel_width / 8 - 1;

    void clear();
    // `text`, broken at spaces into lines of `columns` (a word longer than that cut), the
    // lines after the first indented by `indent`.
    void say(const std::string& text, std::uint32_t colour = panel_grey, int indent = 2);
    // The 256 colours, a histogram of how many pixels hold each index over them (`counts`,
    // empty for none), and the index `marked` (-1: none) marked under them.
    void palette(const pc::Palette& colours, const std::vector<long>& counts, int marked);
    // A pixel's index across presentations, `first` the number of values[0] (-1: not known),
    // in its colours, the presentation `shown` marked.
    void history(const std::vector<int>& values, const pc::Palette& colours, long first,
                 long shown);

    // The picture's pixels around (x, y), `across` x `down` of them, magnified to the panel's
    // width, in `colours`; the pixel itself outlined.
    void close_look(const std::vector<std::uint8_t>& picture, const pc::Palette& colours, int x,
                    int y, int across, int down);

    // The pixels, lab_panel_width x height(), and the text, a line each.
    const std::vector<std::uint32_t>& pixels();
    int height() const { return height_; }
    const std::vector<std::string>& lines() const { return lines_; }
    // The strips alone, one under the other, lab_panel_width x strips_height().
    const std::vector<std::uint32_t>& strips();
    int strips_height() const { return strips_height_; }

  private:
    struct Strip {
        std::vector<std::uint32_t> argb; // lab_panel_width x rows
        int rows = 0;
    };
    struct Item {
        std::string text;
        std::uint32_t colour = panel_grey;
        int strip = -1; // an index into strips_, for a strip instead of text
    };
    std::vector<Item> items_;
    std::vector<Strip> strips_;
    std::vector<std::string> lines_;
    std::vector<std::uint32_t> pixels_, strip_pixels_;
    int height_ = 0, strips_height_ = 0;
};

// Words of `text` in lines of at most `columns` characters, cut where a word is longer.
std::vector<std::string> wrap_words(const std::string& text, int columns, int indent);

} // namespace run
