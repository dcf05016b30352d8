// Reads the font's text form into the ROM layout, naming the line of the first fault.
#include "tools/font_text.h"

#include <cstdio>
#include <optional>

namespace tools {

namespace {

std::string hex_code(int code) {
    char text[12]; // room for any int, as GCC 14 checks
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

// Takes digits of either case, so "7a" and "7A" name the same code; other characters give no
// value.
std::optional<int> hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// "char 0xNN", optionally followed by a space and the character itself.
std::optional<int> glyph_code(std::string_view line) {
    constexpr std::string_view prefix = "char 0x";
    if (!line.starts_with(prefix) || line.size() < prefix.size() + 2) return std::nullopt;
    const auto high = hex_digit(line[prefix.size()]);
    const auto low = hex_digit(line[prefix.size() + 1]);
    if (!high || !low) return std::nullopt;
    // Only the character after the two digits is checked: "char 0x411" is refused, while in "char
    // 0x41 A" the text after the space is ignored and never compared with the code.
    if (line.size() > prefix.size() + 2 && line[prefix.size() + 2] != ' ') return std::nullopt;
    return *high * 16 + *low;
}

// Each pixel shifts the earlier ones up, so the first ends in bit 7: "#.....#." gives 0x82. A row
// of any other length is refused, trailing spaces included.
std::optional<std::uint8_t> pixel_row(std::string_view line) {
    if (line.size() != 8) return std::nullopt;
    std::uint8_t bits = 0;
    for (const char c : line) {
        if (c != '#' && c != '.') return std::nullopt;
        bits = static_cast<std::uint8_t>(bits << 1 | (c == '#' ? 1 : 0));
    }
    return bits;
}

// A ';' counts only in the first column. An empty line is caught by the second test, which finds
// nothing but spaces and tabs.
bool skipped(std::string_view line) {
    return line.starts_with(';') || line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

// Works as a two-state reader: rows_read below 8 means a pixel row is due, 8 means a "char" line
// is. The first fault ends the reading.
std::variant<FontRom, FontError> parse_font_text(std::string_view text) {
    FontRom rom{};
    int next_code = font_first_code; // the glyph whose "char" line comes next
    int rows_read = 8;               // rows of the current glyph so far; 8 between glyphs
    int number = 0;

    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line end is still read, and a final line end adds no empty line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before skipping, so comments and blank lines keep the number true to the text.
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (skipped(line)) continue;

        if (rows_read < 8) {
            const auto row = pixel_row(line);
            if (!row)
                return FontError{number, "row " + std::to_string(rows_read + 1) + " of char " +
                                             hex_code(next_code - 1) +
                                             ": expected 8 pixels of '#' or '.', found \"" +
                                             std::string(line) + "\""};
            // The "char" line has already moved next_code on, so the glyph being filled is
            // next_code - 1. Row index 2 of 0x41 goes to (0x41 - 0x20) * 8 + 2 = 266.
            rom[(next_code - 1 - font_first_code) * 8 + rows_read] = *row;
            ++rows_read;
            continue;
        }
        if (next_code > font_last_code)
            return FontError{number, "expected the end of the file after char " +
                                         hex_code(font_last_code) + ", found \"" +
                                         std::string(line) + "\""};
        const auto code = glyph_code(line);
        // An empty optional equals no int, so a malformed line, a repeated code and a gap are all
        // refused here.
        if (code != next_code)
            return FontError{number, "expected \"char " + hex_code(next_code) + "\", found \"" +
                                         std::string(line) + "\""};
        ++next_code;
        rows_read = 0;
    }

    // The end of the text can fall inside a glyph, which the loop cannot notice; this comes first
    // because it also explains a missing last glyph row.
    if (rows_read < 8)
        return FontError{number, "the file ends after row " + std::to_string(rows_read) +
                                     " of char " + hex_code(next_code - 1) + "; a glyph has 8"};
    if (next_code <= font_last_code)
        return FontError{number, "the file ends before char " + hex_code(next_code) +
                                     "; every code from " + hex_code(font_first_code) + " to " +
                                     hex_code(font_last_code) + " needs a glyph"};
    return rom;
}

} // namespace tools
