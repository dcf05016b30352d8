// The screen in terminal cells: a presented frame fitted at 4:3 into the terminal, turned into
// cells (a symbol, its colours) and written as only the cells that changed since the last frame.
// No tty here: the terminal host, the tests and the benchmark hand it sizes and take its bytes.
#pragma once

#include "intro/pc/frame.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace hosts::cells {

// How the colours of a cell are written: 24-bit, pens of the terminal's palette, or none at all
// (the terminal's own foreground on its background, the picture in the symbols' shades).
enum class Colours { direct, indexed_240, indexed_16, indexed_16_8, indexed_8, none };

// What draws the picture: symbols in text cells (upper half blocks, 2 pixels a cell; sextants,
// 2x3; ASCII characters, where the locale cannot show the others or the terminal has no
// colours), or pixel graphics in the picture's cells.
enum class Drawing { half_blocks, sextants, ascii, sixel, kitty };

// The option's words for the drawings, and back ("half", "sextant", "sixel", "kitty"; ASCII is
// not asked for but what the terminal gets).
std::optional<Drawing> drawing_named(std::string_view word);
const char* drawing_name(Drawing drawing);
const char* colours_name(Colours colours);

// The terminal's size in cells, and in pixels where it says (0: unknown).
struct Size {
    int columns = 0;
    int rows = 0;
    int width_px = 0;
    int height_px = 0;
};

// A rectangle of cells, zero-based.
struct Area {
    int column = 0;
    int row = 0;
    int columns = 0;
    int rows = 0;
};

// The largest 4:3 rectangle of cells that fits, centred. The cells' shape is the terminal's
// when it reports its size in pixels, else the common one of twice as tall as wide.
Area fit(const Size& size);

// The smallest picture worth showing, in cells.
constexpr int least_columns = 8;
constexpr int least_rows = 3;
inline bool shows_anything(const Area& area) {
    return area.columns >= least_columns && area.rows >= least_rows;
}

// Paints frames into a terminal named by an environment: TERM, whose `colors` in the terminal
// database say how many colours it has; COLORTERM, which says it has 24-bit colour; the
// locale's variables (LC_ALL, LC_CTYPE, LANG), which say whether it shows UTF-8.
class Painter {
  public:
    // `envp` is null-terminated, as environ. `drawing` is what the viewer asked for; none: half
    // blocks, or sextants where the terminal is known to draw them. Symbols that the terminal
    // cannot show (no UTF-8, or no colours to draw half blocks with) become ASCII.
    Painter(char** envp, std::optional<Drawing> drawing);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    Colours colours() const;
    Drawing drawing() const;

    // Wrap each frame's bytes in the terminal's synchronized update (mode 2026).
    void set_synchronized(bool on);

    // The bytes that take the terminal over (wrap off, cursor hidden) and give it back.
    std::string begin() const;
    std::string end() const;

    // The terminal is now this size, its contents unknown: the next frame clears it to black
    // and paints every cell.
    void resize(const Size& size);
    Area picture() const;

    // Appends the bytes that bring the terminal from the last painted frame to this one:
    // nothing when no cell changed.
    void paint(const pc::Frame& frame, std::string& out);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace hosts::cells
