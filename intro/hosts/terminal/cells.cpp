// The cell screen: what the terminal database says the terminal can do, the frame resampled
// into cells, and the difference from the last frame written with the terminal's sequences.
#include "intro/hosts/terminal/cells.h"
#include "intro/hosts/terminal/terminfo.h"

#include <chafa.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>

namespace hosts::cells {
namespace {

// How a frame becomes cells:
//  1. Its colour indices go through its palette into RGB.
//  2. Half blocks (the default): the picture is area-averaged down to the picture's columns and
//     twice its rows, and each cell is an upper half block, the top pixel its foreground and the
//     bottom one its background. This is done here rather than by the library's symbol matcher,
//     which needs some 20 ms of CPU a frame at 240x67 cells for what is an exact resampling.
//     Sextants and ASCII characters go through the matcher, which picks the best of them for
//     each cell; with no colours it picks them by their shade alone.
//  3. Colours become the terminal's pens where it has no direct colour: the library's canvas
//     maps them, once for each colour seen.
//  4. The cells are compared with what the terminal was last sent, and only the changed ones
//     are written: cursor moves, colour changes only where the colour changes, the symbol.
// Pixel graphics (sixel, kitty) have no cells: a frame that changed is printed whole by the
// library in the picture's rectangle.

constexpr char32_t upper_half = U'\u2580';
constexpr char32_t lower_half = U'\u2584';
constexpr char32_t full_block = U'\u2588';
constexpr std::uint32_t black = 0x000000;

// The cell shape when the terminal does not report its pixels: twice as tall as wide.
constexpr double default_cell_aspect = 2.0;
// The pixel size of a cell assumed for pixel graphics when the terminal does not say.
constexpr int default_cell_width_px = 10;
constexpr int default_cell_height_px = 20;

// Terminals that draw sextants themselves, whatever their font.
bool draws_sextants(char** envp) {
    for (char** e = envp; e != nullptr && *e != nullptr; ++e) {
        std::string_view var = *e;
        if (var == "TERM=xterm-kitty" || var.starts_with("TERM=foot") || var == "TERM=wezterm" ||
            var == "TERM_PROGRAM=WezTerm" || var.starts_with("KITTY_WINDOW_ID="))
            return true;
    }
    return false;
}

std::string_view variable(char** envp, std::string_view name) {
    for (char** e = envp; e != nullptr && *e != nullptr; ++e) {
        std::string_view var = *e;
        if (var.size() > name.size() && var.starts_with(name) && var[name.size()] == '=')
            return var.substr(name.size() + 1);
    }
    return {};
}

// The colours the terminal has: 24-bit where COLORTERM says so, or where the database has as
// many, or where it has 256 and the library knows the terminal (kitty, WezTerm, ...) for one
// that takes 24-bit colour; otherwise as many as the database says. A type the database does
// not know is taken as the library takes it.
Colours colours_of(char** envp, ChafaTermInfo* info) {
    const std::string_view colorterm = variable(envp, "COLORTERM");
    const std::string term(variable(envp, "TERM"));
    const bool direct = chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT);
    if (colorterm == "truecolor" || colorterm == "24bit") return Colours::direct;
    const std::optional<int> known = terminfo::colours(term);
    int n = known.value_or(0);
    if (n >= (1 << 24) || ((n >= 256 || !known) && direct)) return Colours::direct;
    if (!known) {
        if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
            n = 256;
        else if (chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
            n = 16;
        else
            n = 8;
    }
    if (n >= 8 && term.starts_with("linux"))
        return Colours::indexed_16_8;          // the console's backgrounds are the dim eight
    if (n >= 256) return Colours::indexed_240; // the 16 themable pens left alone
    if (n >= 16) return Colours::indexed_16;
    if (n >= 8) return Colours::indexed_8;
    return Colours::none;
}

// Whether the locale's characters are UTF-8: by the C library's own account of the locale the
// variables name, or by the name where the library does not have that locale. None set is the
// C locale, which is ASCII.
bool shows_utf8(char** envp) {
    std::string name;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = variable(envp, var);
        if (!name.empty()) break;
    }
    if (name.empty()) return false;
    if (locale_t l = newlocale(LC_CTYPE_MASK, name.c_str(), locale_t(nullptr)); l != nullptr) {
        const bool utf8 = std::string_view(nl_langinfo_l(CODESET, l)) == "UTF-8";
        freelocale(l);
        return utf8;
    }
    for (std::size_t i = 0; i + 4 <= name.size(); ++i)
        if (strncasecmp(name.c_str() + i, "utf8", 4) == 0 ||
            (i + 5 <= name.size() && strncasecmp(name.c_str() + i, "utf-8", 5) == 0))
            return true;
    return false;
}

ChafaCanvasMode canvas_mode(Colours colours) {
    switch (colours) {
    case Colours::direct:
        return CHAFA_CANVAS_MODE_TRUECOLOR;
    case Colours::indexed_240:
        return CHAFA_CANVAS_MODE_INDEXED_240;
    case Colours::indexed_16:
        return CHAFA_CANVAS_MODE_INDEXED_16;
    case Colours::indexed_16_8:
        return CHAFA_CANVAS_MODE_INDEXED_16_8;
    case Colours::indexed_8:
        return CHAFA_CANVAS_MODE_INDEXED_8;
    case Colours::none:
        return CHAFA_CANVAS_MODE_FGBG;
    }
    return CHAFA_CANVAS_MODE_TRUECOLOR;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One cell as the terminal shows it. A space has no foreground; symbol 0 is a cell whose
// contents are unknown, which matches nothing.
struct Cell {
    char32_t symbol = 0;
    std::int32_t fg = -1; // 0xRRGGBB, or a pen
    std::int32_t bg = -1;
    bool operator==(const Cell&) const = default;
};

// In direct colour a cell is left as it is while its colours stay within this of what the
// terminal shows, and a colour already set is kept for a cell this close to it: one step of the
// DAC's 6-bit levels (255/63 in 8 bits). It saves about a sixth of the bytes in the fire.
constexpr int direct_tolerance = 4;

bool close_colour(std::int32_t a, std::int32_t b, bool direct = true) {
    if (a < 0 || b < 0 || !direct) return a == b;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = ((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
        if (d > direct_tolerance || d < -direct_tolerance) return false;
    }
    return true;
}

// A cell that need not be written again over what the terminal shows.
bool looks_the_same(const Cell& want, const Cell& shown, bool direct) {
    if (!direct) return want == shown;
    return want.symbol == shown.symbol && close_colour(want.fg, shown.fg) &&
           close_colour(want.bg, shown.bg);
}

// A solid cell is written as a space in the background colour, whatever symbol drew it.
Cell solid(std::int32_t colour) {
    return {U' ', -1, colour};
}
Cell normalised(char32_t symbol, std::int32_t fg, std::int32_t bg) {
    if (symbol == U' ' || fg == bg) return solid(bg);
    if (symbol == full_block) return solid(fg);
    return {symbol, fg, bg};
}

// What a cell of half blocks shows above and below; none for any other symbol.
struct Halves {
    std::int32_t top;
    std::int32_t bottom;
};
std::optional<Halves> halves_of(const Cell& cell) {
    if (cell.symbol == upper_half) return Halves{cell.fg, cell.bg};
    if (cell.symbol == lower_half) return Halves{cell.bg, cell.fg};
    if (cell.symbol == U' ') return Halves{cell.bg, cell.bg};
    return std::nullopt;
}

// The source pixels that make up each of `n` output pixels along an axis of `length` source
// pixels, with weights in 1/65536 that add up to 65536 for each output pixel.
struct Tap {
    int source;
    std::uint32_t weight;
};
struct Axis {
    std::vector<int> first; // first tap of output i; first[n] is the end
    std::vector<Tap> taps;
};

Axis area_weights(int length, int n) {
    Axis axis;
    axis.first.reserve(n + 1);
    // In units of 1/n of a source pixel, output i covers [i*length, (i+1)*length).
    for (int i = 0; i < n; ++i) {
        axis.first.push_back(static_cast<int>(axis.taps.size()));
        const long long lo = static_cast<long long>(i) * length;
        const long long hi = lo + length;
        std::uint32_t total = 0;
        std::size_t largest = axis.taps.size();
        for (long long j = lo / n; j * n < hi && j < length; ++j) {
            const long long overlap = std::min(hi, (j + 1) * n) - std::max(lo, j * n);
            if (overlap <= 0) continue;
            auto w = static_cast<std::uint32_t>(overlap * 65536 / length);
            if (largest == axis.taps.size() || w > axis.taps[largest].weight)
                largest = axis.taps.size();
            axis.taps.push_back({static_cast<int>(j), w});
            total += w;
        }
        axis.taps[largest].weight += 65536 - total; // rounding goes to the largest share
    }
    axis.first.push_back(static_cast<int>(axis.taps.size()));
    return axis;
}

// Colours to pens through a one-cell canvas of the library, remembered by colour.
class PenMapper {
  public:
    explicit PenMapper(Colours colours)
        : direct_(colours == Colours::direct), none_(colours == Colours::none) {
        if (direct_ || none_) return;
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, 1, 1);
        chafa_canvas_config_set_canvas_mode(config, canvas_mode(colours));
        canvas_ = chafa_canvas_new(config);
        chafa_canvas_config_unref(config);
        for (Entry& e : cache_) e.rgb = -1;
    }
    ~PenMapper() {
        if (canvas_ != nullptr) chafa_canvas_unref(canvas_);
    }
    PenMapper(const PenMapper&) = delete;
    PenMapper& operator=(const PenMapper&) = delete;

    // The foreground and background pens for a colour (the same in all but 16/8 mode).
    // With no colours every colour is the terminal's own (0).
    std::int32_t fg(std::uint32_t rgb) {
        return none_ ? 0 : direct_ ? std::int32_t(rgb) : lookup(rgb).fg;
    }
    std::int32_t bg(std::uint32_t rgb) {
        return none_ ? 0 : direct_ ? std::int32_t(rgb) : lookup(rgb).bg;
    }

  private:
    struct Entry {
        std::int32_t rgb;
        std::int16_t fg;
        std::int16_t bg;
    };
    const Entry& lookup(std::uint32_t rgb) {
        Entry& e = cache_[(rgb ^ (rgb >> 11) ^ (rgb >> 17)) % cache_.size()];
        if (e.rgb != std::int32_t(rgb)) {
            chafa_canvas_set_colors_at(canvas_, 0, 0, gint(rgb), gint(rgb));
            gint fg = 0;
            gint bg = 0;
            chafa_canvas_get_raw_colors_at(canvas_, 0, 0, &fg, &bg);
            e = {std::int32_t(rgb), std::int16_t(fg), std::int16_t(bg)};
        }
        return e;
    }
    bool direct_;
    bool none_;
    ChafaCanvas* canvas_ = nullptr;
    std::array<Entry, 4096> cache_{};
};

// Writes cells, tracking where the cursor is and which colours are set so that only changes
// are written.
class CellWriter {
  public:
    CellWriter(std::string& out, ChafaTermInfo* info, Colours colours, int columns)
        : out_(out), info_(info), colours_(colours), columns_(columns) {}

    void put(int x, int y, const Cell& cell) {
        move(x, y);
        colour(cell.fg, cell.bg);
        append_utf8(out_, cell.symbol);
        // Wrap is off: at the last column the cursor stays; say it is unknown instead.
        cursor_x_ = x + 1 < columns_ ? x + 1 : -1;
    }

    // Half blocks: an upper or a lower one whichever keeps more of the colours already set
    // (close enough counts in direct colour), or a space. Answers the cell as written.
    Cell put_halves(int x, int y, std::int32_t top, std::int32_t bottom, bool direct) {
        auto near = [direct](std::int32_t a, std::int32_t b) { return close_colour(a, b, direct); };
        Cell cell;
        if (near(top, bottom)) {
            // A space in the background, never a full block in the foreground: a font's block
            // seldom fills its cell, and the background left set would show through as lines.
            cell = near(bg_, top) && near(bg_, bottom) ? solid(bg_) : solid(top);
        } else {
            const int upper_changes = int(!near(fg_, top)) + int(!near(bg_, bottom));
            const int lower_changes = int(!near(fg_, bottom)) + int(!near(bg_, top));
            const bool upper = upper_changes <= lower_changes;
            const std::int32_t fg = upper ? top : bottom;
            const std::int32_t bg = upper ? bottom : top;
            cell = {upper ? upper_half : lower_half, near(fg_, fg) ? fg_ : fg,
                    near(bg_, bg) ? bg_ : bg};
        }
        put(x, y, cell);
        return cell;
    }

  private:
    void move(int x, int y) {
        if (x == cursor_x_ && y == cursor_y_) return;
        char seq[CHAFA_TERM_SEQ_LENGTH_MAX] = {};
        char* end = nullptr;
        if (y == cursor_y_ && cursor_x_ >= 0 && x > cursor_x_)
            end = chafa_term_info_emit_cursor_right(info_, seq, guint(x - cursor_x_));
        else
            end = chafa_term_info_emit_cursor_to_pos(info_, seq, guint(x), guint(y));
        out_.append(seq, end);
        cursor_x_ = x;
        cursor_y_ = y;
    }

    void colour(std::int32_t fg, std::int32_t bg) {
        if (colours_ == Colours::none) return;
        const bool set_fg = fg >= 0 && fg != fg_;
        const bool set_bg = bg != bg_;
        if (!set_fg && !set_bg) return;
        char seq[CHAFA_TERM_SEQ_LENGTH_MAX] = {};
        out_.append(seq, emit_colours(seq, set_fg ? fg : -1, set_bg ? bg : -1));
        if (set_fg) fg_ = fg;
        bg_ = bg;
    }

    // The sequence that sets the colours given (-1: leave that one).
    char* emit_colours(char* seq, std::int32_t fg, std::int32_t bg) const {
        auto r = [](std::int32_t c) { return guint8(c >> 16); };
        auto g = [](std::int32_t c) { return guint8(c >> 8); };
        auto b = [](std::int32_t c) { return guint8(c); };
        auto pen = [](std::int32_t c) { return guint8(c); };
        ChafaTermInfo* t = info_;
        const bool both = fg >= 0 && bg >= 0;
        switch (colours_) {
        case Colours::direct:
            if (both)
                return chafa_term_info_emit_set_color_fgbg_direct(t, seq, r(fg), g(fg), b(fg),
                                                                  r(bg), g(bg), b(bg));
            return fg >= 0 ? chafa_term_info_emit_set_color_fg_direct(t, seq, r(fg), g(fg), b(fg))
                           : chafa_term_info_emit_set_color_bg_direct(t, seq, r(bg), g(bg), b(bg));
        case Colours::indexed_240:
            if (both) return chafa_term_info_emit_set_color_fgbg_256(t, seq, pen(fg), pen(bg));
            return fg >= 0 ? chafa_term_info_emit_set_color_fg_256(t, seq, pen(fg))
                           : chafa_term_info_emit_set_color_bg_256(t, seq, pen(bg));
        case Colours::indexed_16:
        case Colours::indexed_16_8:
            if (both) return chafa_term_info_emit_set_color_fgbg_16(t, seq, pen(fg), pen(bg));
            return fg >= 0 ? chafa_term_info_emit_set_color_fg_16(t, seq, pen(fg))
                           : chafa_term_info_emit_set_color_bg_16(t, seq, pen(bg));
        case Colours::indexed_8:
            if (both) return chafa_term_info_emit_set_color_fgbg_8(t, seq, pen(fg), pen(bg));
            return fg >= 0 ? chafa_term_info_emit_set_color_fg_8(t, seq, pen(fg))
                           : chafa_term_info_emit_set_color_bg_8(t, seq, pen(bg));
        case Colours::none:
            break;
        }
        return seq;
    }

    std::string& out_;
    ChafaTermInfo* info_;
    Colours colours_;
    int columns_;
    int cursor_x_ = -1;
    int cursor_y_ = -1;
    std::int32_t fg_ = -2; // unknown
    std::int32_t bg_ = -2;
};

template <class Emit> void append_seq(std::string& out, Emit emit) {
    char seq[CHAFA_TERM_SEQ_LENGTH_MAX] = {};
    char* end = emit(seq);
    out.append(seq, end);
}

} // namespace

Area fit(const Size& size) {
    double aspect = default_cell_aspect; // cell height / width
    if (size.width_px > 0 && size.height_px > 0 && size.columns > 0 && size.rows > 0) {
        const double cell_w = double(size.width_px) / size.columns;
        const double cell_h = double(size.height_px) / size.rows;
        if (cell_w > 0 && cell_h > 0) aspect = cell_h / cell_w;
    }
    Area area;
    area.rows = std::max(0, size.rows);
    area.columns = static_cast<int>(std::lround(area.rows * aspect * 4.0 / 3.0));
    if (area.columns > size.columns) {
        area.columns = std::max(0, size.columns);
        area.rows =
            std::min(size.rows, static_cast<int>(std::lround(area.columns * 3.0 / (4.0 * aspect))));
    }
    area.column = (size.columns - area.columns) / 2;
    area.row = (size.rows - area.rows) / 2;
    return area;
}

struct Painter::State {
    ChafaTermInfo* info = nullptr;
    Colours colours = Colours::direct;
    Drawing drawing = Drawing::half_blocks;
    bool synchronized = false;
    PenMapper* pens = nullptr;

    Size size;
    Area area;
    bool cleared = false;                // the terminal was cleared since the last resize
    std::vector<Cell> sent;              // size.columns x size.rows: what the terminal shows
    std::vector<Cell> want;              // area.columns x area.rows: this frame's picture
    Axis across, down;                   // half blocks: the resampling weights
    std::vector<std::uint32_t> rows_rgb; // half blocks: 200 source rows x area.columns, 16-bit
    std::vector<std::uint32_t> pixels;   // half blocks: area.columns x 2 area.rows, 0xRRGGBB
    std::vector<std::uint8_t> rgba;      // 320x200 for the library's canvas
    std::vector<std::uint8_t> last_rgba; // pixel graphics: the frame last printed
    ChafaCanvas* canvas = nullptr;       // sextants and pixel graphics

    ~State() {
        if (canvas != nullptr) chafa_canvas_unref(canvas);
        delete pens;
        if (info != nullptr) chafa_term_info_unref(info);
    }

    void make_canvas() {
        if (canvas != nullptr) chafa_canvas_unref(canvas);
        canvas = nullptr;
        if (drawing == Drawing::half_blocks || !shows_anything(area)) return;
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, area.columns, area.rows);
        const bool pixels = drawing == Drawing::sixel || drawing == Drawing::kitty;
        chafa_canvas_config_set_canvas_mode(config, pixels ? CHAFA_CANVAS_MODE_TRUECOLOR
                                                           : canvas_mode(colours));
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
        if (drawing == Drawing::sextants || drawing == Drawing::ascii) {
            ChafaSymbolMap* symbols = chafa_symbol_map_new();
            chafa_symbol_map_add_by_tags(
                symbols, drawing == Drawing::ascii
                             ? ChafaSymbolTags(CHAFA_SYMBOL_TAG_ASCII | CHAFA_SYMBOL_TAG_SPACE)
                             : ChafaSymbolTags(CHAFA_SYMBOL_TAG_SEXTANT | CHAFA_SYMBOL_TAG_HALF |
                                               CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID));
            chafa_canvas_config_set_symbol_map(config, symbols);
            chafa_symbol_map_unref(symbols);
        } else {
            chafa_canvas_config_set_pixel_mode(config, drawing == Drawing::sixel
                                                           ? CHAFA_PIXEL_MODE_SIXELS
                                                           : CHAFA_PIXEL_MODE_KITTY);
            const bool known = size.width_px > 0 && size.height_px > 0;
            int cell_w = known ? size.width_px / size.columns : default_cell_width_px;
            int cell_h = known ? size.height_px / size.rows : default_cell_height_px;
            if (drawing == Drawing::kitty) {
                // The terminal scales the image to its cells: it is sent at about the screen's
                // own size (320x240 at 4:3), not the terminal's pixels.
                cell_w = std::max(1, static_cast<int>(std::lround(320.0 / area.columns)));
                cell_h = std::max(1, static_cast<int>(std::lround(240.0 / area.rows)));
            }
            chafa_canvas_config_set_cell_geometry(config, std::max(1, cell_w), std::max(1, cell_h));
        }
        canvas = chafa_canvas_new(config);
        chafa_canvas_config_unref(config);
    }

    void to_rgba(const pc::Frame& frame) {
        rgba.resize(std::size_t(frame.width) * frame.height * 4);
        std::uint8_t* p = rgba.data();
        for (int i = 0; i < frame.width * frame.height; ++i, p += 4) {
            const pc::Rgb& c = frame.palette[frame.pixels[i]];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
    }

    // Half blocks: the frame area-averaged to area.columns x 2 area.rows.
    void resample(const pc::Frame& frame) {
        if (across.first.size() != std::size_t(area.columns) + 1 ||
            down.first.size() != std::size_t(area.rows) * 2 + 1) {
            across = area_weights(frame.width, area.columns);
            down = area_weights(frame.height, area.rows * 2);
        }
        std::array<std::uint32_t, 256> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const pc::Rgb& c = frame.palette[i];
            colours[i] = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        }
        const int w = area.columns;
        // Across: each source row into w columns, each component in 1/256.
        rows_rgb.resize(std::size_t(frame.height) * w * 3);
        for (int y = 0; y < frame.height; ++y) {
            const std::uint8_t* src = frame.pixels + std::size_t(y) * frame.width;
            std::uint32_t* dst = rows_rgb.data() + std::size_t(y) * w * 3;
            for (int x = 0; x < w; ++x) {
                std::uint32_t r = 0, g = 0, b = 0;
                for (int t = across.first[x]; t < across.first[x + 1]; ++t) {
                    const std::uint32_t c = colours[src[across.taps[t].source]];
                    const std::uint32_t wt = across.taps[t].weight;
                    r += (c >> 16) * wt;
                    g += ((c >> 8) & 0xFF) * wt;
                    b += (c & 0xFF) * wt;
                }
                dst[3 * x] = r >> 8;
                dst[3 * x + 1] = g >> 8;
                dst[3 * x + 2] = b >> 8;
            }
        }
        // Down: the rows into 2 area.rows pixels.
        const int h = area.rows * 2;
        pixels.resize(std::size_t(w) * h);
        std::vector<std::uint64_t> sum(std::size_t(w) * 3);
        for (int y = 0; y < h; ++y) {
            std::fill(sum.begin(), sum.end(), 0);
            for (int t = down.first[y]; t < down.first[y + 1]; ++t) {
                const std::uint32_t* row =
                    rows_rgb.data() + std::size_t(down.taps[t].source) * w * 3;
                const std::uint64_t wt = down.taps[t].weight;
                for (int i = 0; i < w * 3; ++i) sum[i] += row[i] * wt;
            }
            std::uint32_t* out = pixels.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                auto c = [&](int k) { return std::uint32_t((sum[3 * x + k] + (1U << 23)) >> 24); };
                out[x] = (c(0) << 16) | (c(1) << 8) | c(2);
            }
        }
    }

    void half_block_cells(const pc::Frame& frame) {
        resample(frame);
        const int w = area.columns;
        for (int y = 0; y < area.rows; ++y) {
            const std::uint32_t* top = pixels.data() + std::size_t(2 * y) * w;
            const std::uint32_t* bottom = top + w;
            for (int x = 0; x < w; ++x)
                want[std::size_t(y) * w + x] =
                    normalised(upper_half, pens->fg(top[x]), pens->bg(bottom[x]));
        }
    }

    // Sextants and ASCII characters: the library's matcher.
    void matched_cells(const pc::Frame& frame) {
        to_rgba(frame);
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(),
                                     frame.width, frame.height, frame.width * 4);
        for (int y = 0; y < area.rows; ++y) {
            for (int x = 0; x < area.columns; ++x) {
                gint fg = 0;
                gint bg = 0;
                if (colours == Colours::none)
                    fg = 1; // the terminal's foreground, on its background (0)
                else if (colours == Colours::direct)
                    chafa_canvas_get_colors_at(canvas, x, y, &fg, &bg);
                else
                    chafa_canvas_get_raw_colors_at(canvas, x, y, &fg, &bg);
                const char32_t symbol = chafa_canvas_get_char_at(canvas, x, y);
                want[std::size_t(y) * area.columns + x] = normalised(symbol, fg, bg);
            }
        }
    }

    void paint_cells(const pc::Frame& frame, std::string& out) {
        if (drawing == Drawing::half_blocks)
            half_block_cells(frame);
        else
            matched_cells(frame);
        CellWriter writer(out, info, colours, size.columns);
        const Cell border = solid(pens->bg(black));
        const bool direct = colours == Colours::direct;
        // Upper and lower halves are the same thing where pens of either kind are alike.
        const bool halves = drawing == Drawing::half_blocks && colours != Colours::indexed_16_8;
        for (int y = 0; y < size.rows; ++y) {
            const bool in_rows = y >= area.row && y < area.row + area.rows;
            for (int x = 0; x < size.columns; ++x) {
                const bool inside = in_rows && x >= area.column && x < area.column + area.columns;
                const Cell& cell =
                    inside ? want[std::size_t(y - area.row) * area.columns + (x - area.column)]
                           : border;
                Cell& shown = sent[std::size_t(y) * size.columns + x];
                if (halves) {
                    const std::optional<Halves> want = halves_of(cell);
                    const std::optional<Halves> seen = halves_of(shown);
                    if (want && seen && shown.symbol != 0 &&
                        close_colour(want->top, seen->top, direct) &&
                        close_colour(want->bottom, seen->bottom, direct))
                        continue;
                    shown = writer.put_halves(x, y, want->top, want->bottom, direct);
                    continue;
                }
                if (looks_the_same(cell, shown, direct)) continue;
                writer.put(x, y, cell);
                shown = cell;
            }
        }
    }

    void paint_pixels(const pc::Frame& frame, std::string& out) {
        to_rgba(frame);
        if (rgba == last_rgba) return;
        last_rgba = rgba;
        if (drawing == Drawing::kitty) out += "\x1b_Ga=d\x1b\\"; // the last frame's image goes
        chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(),
                                     frame.width, frame.height, frame.width * 4);
        append_seq(out, [&](char* s) {
            return chafa_term_info_emit_cursor_to_pos(info, s, guint(area.column), guint(area.row));
        });
        GString* printed = chafa_canvas_print(canvas, info);
        out.append(printed->str, printed->len);
        g_string_free(printed, TRUE);
    }
};

Painter::Painter(char** envp, std::optional<Drawing> drawing) : state_(std::make_unique<State>()) {
    State& s = *state_;
    ChafaTermDb* db = chafa_term_db_get_default();
    s.info = chafa_term_db_detect(db, envp);
    // One thread: the library's worker threads take twice the CPU for canvases this small,
    // and the show is one thread already.
    chafa_set_n_threads(1);
    s.colours = colours_of(envp, s.info);
    s.drawing = drawing.value_or(draws_sextants(envp) ? Drawing::sextants : Drawing::half_blocks);
    const bool pixels = s.drawing == Drawing::sixel || s.drawing == Drawing::kitty;
    if (!pixels && (s.colours == Colours::none || !shows_utf8(envp))) s.drawing = Drawing::ascii;
    const ChafaTermSeq needed = s.drawing == Drawing::sixel
                                    ? CHAFA_TERM_SEQ_BEGIN_SIXELS
                                    : CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1;
    const ChafaTermSeq colour_seq =
        s.colours == Colours::direct        ? CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT
        : s.colours == Colours::indexed_240 ? CHAFA_TERM_SEQ_SET_COLOR_FGBG_256
                                            : CHAFA_TERM_SEQ_SET_COLOR_FGBG_16;
    if ((pixels && !chafa_term_info_have_seq(s.info, needed)) ||
        (s.colours != Colours::none && !chafa_term_info_have_seq(s.info, colour_seq))) {
        // Asked for by name, or said by COLORTERM or the terminal database: the terminal has
        // it though the library's own list does not say so.
        ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
        chafa_term_info_supplement(s.info, fallback);
        chafa_term_info_unref(fallback);
    }
    s.pens = new PenMapper(s.colours);
}

Painter::~Painter() = default;

Colours Painter::colours() const {
    return state_->colours;
}
Drawing Painter::drawing() const {
    return state_->drawing;
}
void Painter::set_synchronized(bool on) {
    state_->synchronized = on;
}
Area Painter::picture() const {
    return state_->area;
}

std::string Painter::begin() const {
    State& s = *state_;
    std::string out;
    append_seq(out, [&](char* q) { return chafa_term_info_emit_disable_wrap(s.info, q); });
    append_seq(out, [&](char* q) { return chafa_term_info_emit_disable_cursor(s.info, q); });
    if (s.drawing == Drawing::sixel)
        append_seq(
            out, [&](char* q) { return chafa_term_info_emit_disable_sixel_scrolling(s.info, q); });
    return out;
}

std::string Painter::end() const {
    State& s = *state_;
    std::string out;
    if (s.drawing == Drawing::kitty) out += "\x1b_Ga=d\x1b\\";
    if (s.drawing == Drawing::sixel)
        append_seq(out,
                   [&](char* q) { return chafa_term_info_emit_enable_sixel_scrolling(s.info, q); });
    append_seq(out, [&](char* q) { return chafa_term_info_emit_reset_attributes(s.info, q); });
    append_seq(out, [&](char* q) { return chafa_term_info_emit_enable_cursor(s.info, q); });
    append_seq(out, [&](char* q) { return chafa_term_info_emit_enable_wrap(s.info, q); });
    return out;
}

void Painter::resize(const Size& size) {
    State& s = *state_;
    s.size = size;
    s.area = fit(size);
    s.cleared = false;
    s.sent.assign(std::size_t(std::max(0, size.columns)) * std::max(0, size.rows), Cell{});
    s.want.assign(std::size_t(s.area.columns) * s.area.rows, Cell{});
    s.across = {};
    s.down = {};
    s.last_rgba.clear();
    s.make_canvas();
}

void Painter::paint(const pc::Frame& frame, std::string& out) {
    State& s = *state_;
    const std::size_t start = out.size();
    if (!s.cleared) {
        // Black everywhere, in case the picture does not get painted at this size.
        append_seq(out, [&](char* q) { return chafa_term_info_emit_reset_attributes(s.info, q); });
        CellWriter(out, s.info, s.colours, s.size.columns).put(0, 0, solid(s.pens->bg(black)));
        append_seq(out, [&](char* q) { return chafa_term_info_emit_clear(s.info, q); });
        s.cleared = true;
    }
    if (shows_anything(s.area)) {
        if (s.drawing == Drawing::sixel || s.drawing == Drawing::kitty)
            s.paint_pixels(frame, out);
        else
            s.paint_cells(frame, out);
    }
    if (s.synchronized && out.size() > start) {
        out.insert(start, "\x1b[?2026h");
        out += "\x1b[?2026l";
    }
}

} // namespace hosts::cells
