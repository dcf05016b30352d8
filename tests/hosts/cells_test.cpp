// The cell screen: the picture's place in the terminal, and the difference encoder held against
// a small model of a terminal that runs its bytes: after any run of frames, what the terminal
// shows is what one full paint of the last frame shows.
#include "intro/hosts/terminal/cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

namespace cells = hosts::cells;

// Enough of a terminal to run what the painter writes: cursor moves, colours, text, clearing
// and the synchronized update. Anything else fails the test.
class TerminalModel {
  public:
    struct Cell {
        char32_t symbol = U'?';
        long fg = -1;
        long bg = -1;
        bool operator==(const Cell&) const = default;
    };

    TerminalModel(int columns, int rows) : columns_(columns), rows_(rows), cells_(columns * rows) {}

    void run(const std::string& bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c == 0x1b) {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[') << "unexpected escape at " << i;
                std::size_t end = i + 2;
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
                ASSERT_LT(end, bytes.size());
                csi(bytes.substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
                continue;
            }
            char32_t symbol = c;
            int length = 1;
            if (c >= 0xF0) {
                symbol = c & 0x07;
                length = 4;
            } else if (c >= 0xE0) {
                symbol = c & 0x0F;
                length = 3;
            } else if (c >= 0xC0) {
                symbol = c & 0x1F;
                length = 2;
            }
            for (int k = 1; k < length; ++k) symbol = (symbol << 6) | (bytes[i + k] & 0x3F);
            i += length;
            ASSERT_GE(y_, 0);
            ASSERT_LT(y_, rows_);
            ASSERT_GE(x_, 0);
            ASSERT_LT(x_, columns_);
            cells_[y_ * columns_ + x_] = {symbol, fg_, bg_};
            if (x_ + 1 < columns_) ++x_; // no wrap
        }
    }

    // The cells as written: symbol, foreground and background.
    const std::vector<Cell>& written() const { return cells_; }

    // What a viewer sees: a space shows no foreground, a full block no background.
    std::vector<Cell> seen() const {
        std::vector<Cell> out = cells_;
        for (Cell& c : out) {
            if (c.symbol == U' ') c.fg = -1;
            if (c.symbol == U'\u2588') c = {U' ', -1, c.fg};
            if (c.symbol == U'\u2584') c = {U'\u2580', c.bg, c.fg};
            if (c.symbol == U'\u2580' && c.fg == c.bg) c = {U' ', -1, c.bg};
        }
        return out;
    }

  private:
    void csi(const std::string& params, char final) {
        if (params.starts_with("?")) return; // modes: wrap, cursor, synchronized update
        std::vector<long> p;
        long v = 0;
        bool any = false;
        for (char c : params) {
            if (c == ';') {
                p.push_back(any ? v : 0);
                v = 0;
                any = false;
            } else {
                v = v * 10 + (c - '0');
                any = true;
            }
        }
        p.push_back(any ? v : 0);
        switch (final) {
        case 'H':
            y_ = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
            x_ = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
            break;
        case 'C':
            x_ = std::min<long>(columns_ - 1, x_ + (p[0] > 0 ? p[0] : 1));
            break;
        case 'J':
            for (Cell& c : cells_) c = {U' ', fg_, bg_};
            break;
        case 'm':
            for (std::size_t k = 0; k < p.size(); ++k) {
                if (p[k] == 0) {
                    fg_ = bg_ = -1;
                } else if ((p[k] == 38 || p[k] == 48) && k + 1 < p.size()) {
                    long& target = p[k] == 38 ? fg_ : bg_;
                    long colour = 0;
                    if (p[k + 1] == 2) {
                        colour = (p[k + 2] << 16) | (p[k + 3] << 8) | p[k + 4];
                        k += 4;
                    } else {
                        colour = p[k + 2];
                        k += 2;
                    }
                    target = colour;
                } else if (p[k] >= 30 && p[k] <= 37) {
                    fg_ = p[k] - 30;
                } else if (p[k] >= 90 && p[k] <= 97) {
                    fg_ = p[k] - 82;
                } else if (p[k] >= 40 && p[k] <= 47) {
                    bg_ = p[k] - 40;
                } else if (p[k] >= 100 && p[k] <= 107) {
                    bg_ = p[k] - 92;
                } else {
                    ADD_FAILURE() << "unexpected attribute " << p[k];
                }
            }
            break;
        default:
            ADD_FAILURE() << "unexpected sequence ending in " << final;
        }
    }

    int columns_;
    int rows_;
    std::vector<Cell> cells_;
    int x_ = 0;
    int y_ = 0;
    long fg_ = -1;
    long bg_ = -1;
};

// A frame of the screen's size with its own pixels and palette, which stay valid with it.
struct TestFrame {
    std::vector<std::uint8_t> pixels =
        std::vector<std::uint8_t>(pc::screen_width * pc::screen_height);
    pc::Palette palette{};
    pc::Frame frame() const {
        pc::Frame f;
        f.pixels = pixels.data();
        f.palette = palette;
        return f;
    }
};

TestFrame fire_frame(std::mt19937& random) {
    TestFrame t;
    for (int i = 0; i < 256; ++i)
        t.palette[i] = {std::uint8_t(std::min(255, i * 3)), std::uint8_t(std::max(0, i * 2 - 255)),
                        std::uint8_t(0)};
    // Smooth blobs, so neighbouring cells are alike, with noise on top.
    const int cx = int(random() % 320);
    const int cy = int(random() % 200);
    for (int y = 0; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width; ++x) {
            const int d = std::abs(x - cx) + std::abs(y - cy);
            t.pixels[y * pc::screen_width + x] =
                std::uint8_t(std::max(0, 255 - d) ^ (random() % 8 == 0 ? random() % 64 : 0));
        }
    return t;
}

std::vector<char*> environment(std::vector<std::string>& vars) {
    std::vector<char*> env;
    for (std::string& v : vars) env.push_back(v.data());
    env.push_back(nullptr);
    return env;
}

TEST(CellsFit, FourThirdsCentredInTheCellsAtHand) {
    struct Case {
        cells::Size size;
        cells::Area area;
    };
    const Case cases[] = {
        {{80, 25, 0, 0}, {6, 0, 67, 25}},         // 1:2 cells: 25 rows are 67 columns
        {{240, 67, 0, 0}, {30, 0, 179, 67}},      // tall enough for the width
        {{60, 40, 0, 0}, {0, 8, 60, 23}},         // narrow: the width decides
        {{80, 24, 640, 480}, {0, 0, 80, 24}},     // 8x20 pixel cells, 2.5 times as tall
        {{100, 50, 1000, 1000}, {0, 6, 100, 38}}, // 10x20 pixel cells
        {{8, 3, 0, 0}, {0, 0, 8, 3}},
        {{7, 3, 0, 0}, {0, 0, 7, 3}},
    };
    for (const Case& c : cases) {
        const cells::Area a = cells::fit(c.size);
        EXPECT_EQ(a.column, c.area.column) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(a.row, c.area.row) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(a.columns, c.area.columns) << c.size.columns << "x" << c.size.rows;
        EXPECT_EQ(a.rows, c.area.rows) << c.size.columns << "x" << c.size.rows;
    }
    EXPECT_TRUE(cells::shows_anything(cells::fit({8, 3, 0, 0})));
    EXPECT_FALSE(cells::shows_anything(cells::fit({7, 3, 0, 0})));
    EXPECT_FALSE(cells::shows_anything(cells::fit({0, 0, 0, 0})));
}

// The colour attributes (SGR parameters) a paint sets, each list as written.
std::vector<std::string> attributes(const std::string& out) {
    std::vector<std::string> found;
    for (std::size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
        const std::size_t end = out.find_first_of(
            "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", i + 2);
        if (end != std::string::npos && out[end] == 'm')
            found.push_back(out.substr(i + 2, end - i - 2));
    }
    return found;
}

// Colours as the terminal has them (terminfo's `colors`, COLORTERM), and symbols as the locale
// shows them: a terminal without colours, or a locale without UTF-8, gets ASCII characters.
TEST(CellsPainter, ColoursAndSymbolsAsTheTerminalHasThem) {
    struct Case {
        std::vector<std::string> env;
        cells::Colours colours;
        cells::Drawing drawing;
        const char* colour_sequence; // how a cell's colour starts; null: no colours at all
    };
    using cells::Colours;
    using cells::Drawing;
    const Case cases[] = {
        {{"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"},
         Colours::direct,
         Drawing::half_blocks,
         "\x1b[48;2;"},
        {{"TERM=screen-256color", "LANG=C.UTF-8"},
         Colours::indexed_240,
         Drawing::half_blocks,
         "\x1b[48;5;"},
        {{"TERM=linux", "LC_CTYPE=C.UTF-8"}, Colours::indexed_16_8, Drawing::half_blocks, "\x1b[4"},
        {{"TERM=xterm", "LANG=C.UTF-8"}, Colours::indexed_8, Drawing::half_blocks, "\x1b[4"},
        {{"TERM=screen", "LANG=C.UTF-8"}, Colours::indexed_8, Drawing::half_blocks, "\x1b[4"},
        {{"TERM=xterm", "COLORTERM=24bit", "LANG=C.UTF-8"},
         Colours::direct,
         Drawing::half_blocks,
         "\x1b[48;2;"},
        {{"TERM=vt100", "LANG=C.UTF-8"}, Colours::none, Drawing::ascii, nullptr},
        {{"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C"},
         Colours::direct,
         Drawing::ascii,
         "\x1b["},
        {{"TERM=xterm-256color", "COLORTERM=truecolor"},
         Colours::direct,
         Drawing::ascii,
         "\x1b["}, // no locale at all is the C locale
        {{"TERM=xterm-256color", "COLORTERM=truecolor", "LC_ALL=POSIX", "LANG=C.UTF-8"},
         Colours::direct,
         Drawing::ascii,
         "\x1b["},
        {{"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=xx_YY.utf8"},
         Colours::direct,
         Drawing::half_blocks,
         "\x1b[48;2;"}, // a locale not installed, known by its name
    };
    std::mt19937 random(5);
    const TestFrame fire = fire_frame(random);
    for (Case c : cases) {
        const std::string name = c.env[0] + " " + c.env.back();
        auto env = environment(c.env);
        cells::Painter painter(env.data(), std::nullopt);
        EXPECT_EQ(painter.colours(), c.colours) << name;
        EXPECT_EQ(painter.drawing(), c.drawing) << name;
        painter.resize({40, 12, 0, 0});
        std::string out;
        painter.paint(fire.frame(), out);
        if (c.colour_sequence != nullptr) {
            EXPECT_NE(out.find(c.colour_sequence), std::string::npos) << name;
        }
        for (const std::string& a : attributes(out)) {
            if (c.colours == Colours::none) {
                EXPECT_TRUE(a == "0" || a.empty()) << name << ": " << a;
            }
            if (c.colours != Colours::indexed_8) continue;
            // Eight colours: 30-37 and 40-47 alone, never a bright or a palette pen.
            std::size_t at = 0;
            while (at < a.size()) {
                const int n = std::stoi(a.substr(at));
                EXPECT_TRUE(n == 0 || (n >= 30 && n <= 37) || (n >= 40 && n <= 47))
                    << name << ": " << a;
                at = a.find(';', at);
                at = at == std::string::npos ? a.size() : at + 1;
            }
        }
        if (c.drawing == Drawing::ascii) {
            for (char ch : out) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << name;
        }
    }
    std::vector<std::string> kitty{"TERM=xterm-kitty", "LANG=C.UTF-8"};
    auto env = environment(kitty);
    EXPECT_EQ(cells::Painter(env.data(), std::nullopt).drawing(), cells::Drawing::sextants);
}

// What the terminal shows after twelve random fire frames painted one after the other, and
// after painting the last of them afresh.
template <class Env>
std::pair<std::vector<TerminalModel::Cell>, std::vector<TerminalModel::Cell>>
painted_both_ways(Env& env, cells::Size size, unsigned seed) {
    std::mt19937 random(seed);
    cells::Painter painter(env.data(), std::nullopt);
    painter.resize(size);
    TerminalModel running(size.columns, size.rows);
    TestFrame last;
    for (int i = 0; i < 12; ++i) {
        last = fire_frame(random);
        std::string out;
        painter.paint(last.frame(), out);
        running.run(out);
    }
    cells::Painter fresh(env.data(), std::nullopt);
    fresh.resize(size);
    TerminalModel once(size.columns, size.rows);
    std::string out;
    fresh.paint(last.frame(), out);
    once.run(out);
    return {running.seen(), once.seen()};
}

// The encoder's promise, for each kind of colour and cells: painting a run of frames one
// after the other leaves the terminal showing what painting the last one afresh shows.
TEST(CellsPainter, DifferencesAddUpToTheLastFrame) {
    const std::vector<std::vector<std::string>> terminals = {
        {"TERM=screen-256color", "LANG=C.UTF-8"}, {"TERM=linux", "LANG=C.UTF-8"},
        {"TERM=xterm", "LANG=C.UTF-8"},           {"TERM=vt100", "LANG=C.UTF-8"},
        {"TERM=screen-256color", "LANG=C"},
    };
    for (auto vars : terminals) {
        auto env = environment(vars);
        for (cells::Size size : {cells::Size{80, 25, 0, 0}, cells::Size{37, 19, 0, 0}}) {
            const auto [running, once] = painted_both_ways(env, size, 7);
            EXPECT_EQ(running, once) << vars[0] << " " << size.columns;
        }
    }
}

// A cell of one colour is a space in that background, never a full block in the foreground
// over whatever background was left set: a font's block seldom covers its whole cell, and the
// background would show through it as lines.
TEST(CellsPainter, ASolidCellIsASpaceWithNoOtherColourBehindIt) {
    const struct {
        std::vector<std::string> vars;
        bool direct;
    } terminals[] = {
        {{"TERM=xterm", "LANG=C.UTF-8"}, false},
        {{"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"}, true},
        {{"TERM=screen-256color", "LANG=C.UTF-8"}, false},
    };
    // In direct colour a cell within a DAC step of what it should show is left as it is.
    const auto black_enough = [](const TerminalModel::Cell& c, bool direct) {
        const auto dark = [](long v) {
            return v >= 0 && ((v >> 16) & 0xFF) <= 8 && ((v >> 8) & 0xFF) <= 8 && (v & 0xFF) <= 8;
        };
        return c.symbol == U' ' || (direct && dark(c.fg) && dark(c.bg));
    };
    // Black over red on the left, so that a cell row there leaves black as its foreground and
    // red as its background; black on the right; then black over everything.
    TestFrame split, black;
    split.palette[1] = {255, 0, 0};
    for (int y = 101; y < pc::screen_height; ++y)
        for (int x = 0; x < pc::screen_width / 2; ++x) split.pixels[y * pc::screen_width + x] = 1;
    for (auto [vars, direct] : terminals) {
        auto env = environment(vars);
        cells::Painter painter(env.data(), std::nullopt);
        const cells::Size size{80, 30, 0, 0};
        painter.resize(size);
        TerminalModel terminal(size.columns, size.rows);
        std::mt19937 random(3);
        for (const TestFrame& f : {fire_frame(random), split, black, fire_frame(random), black}) {
            std::string out;
            painter.paint(f.frame(), out);
            terminal.run(out);
            for (const TerminalModel::Cell& c : terminal.written())
                ASSERT_NE(c.symbol, U'\u2588') << vars[0] << ": a full block";
        }
        for (const TerminalModel::Cell& c : terminal.written())
            EXPECT_TRUE(black_enough(c, direct)) << vars[0] << ": a black screen is spaces";
    }
}

// In direct colour a cell may stay within a DAC step (4) of its colour, never further: a run of
// frames and a fresh paint, each within a step of the truth, are within two of each other.
TEST(CellsPainter, DirectColourStaysWithinADacStep) {
    std::vector<std::string> vars{"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"};
    auto env = environment(vars);
    const auto [a, b] = painted_both_ways(env, {50, 16, 0, 0}, 3);
    auto halves = [](const TerminalModel::Cell& c) {
        return std::pair{c.symbol == U' ' ? c.bg : c.fg, c.bg};
    };
    auto near = [](long x, long y) {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(((x >> shift) & 0xFF) - ((y >> shift) & 0xFF)) > 8) return false;
        return true;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_TRUE(near(halves(a[i]).first, halves(b[i]).first)) << "cell " << i;
        EXPECT_TRUE(near(halves(a[i]).second, halves(b[i]).second)) << "cell " << i;
    }
}

TEST(CellsPainter, AnUnchangedFrameWritesNothingAndAChangeIsSynchronized) {
    std::vector<std::string> vars{"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"};
    auto env = environment(vars);
    cells::Painter painter(env.data(), std::nullopt);
    painter.set_synchronized(true);
    painter.resize({80, 25, 0, 0});
    std::mt19937 random(1);
    TestFrame frame = fire_frame(random);
    std::string first;
    painter.paint(frame.frame(), first);
    EXPECT_TRUE(first.starts_with("\x1b[?2026h"));
    EXPECT_TRUE(first.ends_with("\x1b[?2026l"));
    std::string again;
    painter.paint(frame.frame(), again);
    EXPECT_EQ(again, "");
    // On a plain screen one pixel changes: one cell is written, and little else.
    std::fill(frame.pixels.begin(), frame.pixels.end(), 10);
    frame.palette[10] = {90, 90, 90};
    frame.palette[200] = {0, 0, 255};
    painter.paint(frame.frame(), again);
    frame.pixels[100 * pc::screen_width + 160] = 200;
    std::string one;
    painter.paint(frame.frame(), one);
    EXPECT_FALSE(one.empty());
    EXPECT_LT(one.size(), 80U) << one.size();
    // A resize clears and paints everything again.
    painter.resize({100, 30, 0, 0});
    std::string all;
    painter.paint(frame.frame(), all);
    EXPECT_NE(all.find("\x1b[2J"), std::string::npos);
    EXPECT_GE(all.size(), 100U * 30U); // every cell written
}

} // namespace
