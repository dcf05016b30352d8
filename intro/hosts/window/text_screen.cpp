// The text screen's characters, cells and pixels.
#include "intro/hosts/window/text_screen.h"

#include "intro/pc/font_rom.h"

#include <array>
#include <deque>

namespace hosts {

std::vector<std::uint32_t> text_screen(std::string_view text) {
    using Row = std::array<char, text_columns>;
    std::deque<Row> rows(1, Row{});
    int column = 0;
    for (char c : text) {
        // Dropped, so that "\r\n" counts as one line break.
        if (c == '\r') continue;
        // The wrap waits for the character after the 80th: a line of exactly 80 and its line break
        // move down one row, not two.
        if (c == '\n' || column == text_columns) {
            rows.emplace_back();
            // Text of 25 lines, each ended by a line break, keeps its last 24 above an empty
            // bottom row.
            if (rows.size() > std::size_t(text_rows)) rows.pop_front();
            column = 0;
            if (c == '\n') continue;
        }
        rows.back()[static_cast<std::size_t>(column++)] = c;
    }
    std::vector<std::uint32_t> screen(std::size_t(text_screen_width) * text_screen_height,
                                      text_black);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t col = 0; col < rows[r].size(); ++col) {
            // Through unsigned char, codes from 128 up stay positive where char is signed.
            const int code = static_cast<unsigned char>(rows[r][col]);
            if (code < pc::font_first_code || code > pc::font_last_code) continue;
            const std::size_t glyph = std::size_t(code - pc::font_first_code) * 8;
            for (int y = 0; y < cell_height; ++y) {
                // A glyph is 8 bytes, one a row from the top. Halving y shows each twice: y = 14
                // and 15 both read byte 7.
                const std::uint8_t bits = pc::font_rom[glyph + std::size_t(y / 2)];
                std::uint32_t* out = screen.data() +
                                     (r * cell_height + std::size_t(y)) * text_screen_width +
                                     col * cell_width;
                for (int x = 0; x < cell_width; ++x)
                    if ((bits & (0x80U >> x)) != 0) out[x] = text_grey;
            }
        }
    }
    return screen;
}

} // namespace hosts
