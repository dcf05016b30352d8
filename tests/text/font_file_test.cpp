// The font's text form: assets/font.txt holds every glyph once and is what the ROM serves;
// malformed text is refused with the line of the fault.
#include "intro/pc/font_rom.h"
#include "tools/font_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

namespace {

// Test names from the cases' descriptions: letters and digits kept, the rest '_'.
std::string named(std::string what) {
    for (char& c : what)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
    return what;
}

std::string font_file() {
    // The path starts from the source directory, so the working directory does not matter. If the
    // file cannot be opened the text stays empty, which the parser refuses, as the "empty" case
    // below shows.
    std::ifstream in(std::filesystem::path(INTRO_SOURCE_DIR) / "assets/font.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FontFile, Has91GlyphsInOrderAndIsTheRomFont) {
    const std::string text = font_file();
    const auto parsed = tools::parse_font_text(text);
    // The streamed part is evaluated only when the assertion fails, and then the variant holds a
    // FontError, so these std::get calls do not throw.
    ASSERT_TRUE(std::holds_alternative<tools::FontRom>(parsed))
        << std::get<tools::FontError>(parsed).line << ": "
        << std::get<tools::FontError>(parsed).message;
    std::size_t headers = 0;
    // The leading newline makes only headers at the start of a line count; one on the very first
    // line of the file would be missed.
    for (std::size_t at = text.find("\nchar 0x"); at != std::string::npos;
         at = text.find("\nchar 0x", at + 1))
        ++headers;
    // Codes 0x20 to 0x7A inclusive: 122 - 32 + 1 = 91.
    EXPECT_EQ(headers, 91u);
    const auto& rom = std::get<tools::FontRom>(parsed);
    EXPECT_TRUE(std::equal(rom.begin(), rom.end(), pc::font_rom.begin()));
}

// The eight rows of one glyph, all clear. With its header a glyph takes nine lines, which the
// expected line numbers below rely on.
const std::string blank_rows = "........\n........\n........\n........\n"
                               "........\n........\n........\n........\n";

// A faulty text, the 1-based line the error must name, and a fragment its message must contain.
// The description also becomes the test's name, so it must stay unique once named() has replaced
// its spaces.
struct Malformed {
    const char* what;
    std::string text;
    int line;
    const char* says;
};
void PrintTo(const Malformed& c, std::ostream* os) {
    *os << c.what;
}

class MalformedFont : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedFont, IsRefusedNamingTheLine) {
    const auto parsed = tools::parse_font_text(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<tools::FontError>(parsed));
    const auto& error = std::get<tools::FontError>(parsed);
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_NE(error.message.find(GetParam().says), std::string::npos) << error.message;
}

INSTANTIATE_TEST_SUITE_P(
    Tools, MalformedFont,
    ::testing::Values(
        Malformed{"empty", "", 0, "before char 0x20"},
        Malformed{"a row too short", "; x\nchar 0x20\n.......\n", 3, "row 1 of char 0x20"},
        Malformed{"a stray pixel", "char 0x20\n........\n...o....\n", 3, "found \"...o....\""},
        Malformed{"first code not 0x20", "char 0x21 !\n" + blank_rows, 1, "expected \"char 0x20\""},
        Malformed{"a code skipped", "char 0x20\n" + blank_rows + "char 0x22\n", 10,
                  "expected \"char 0x21\""},
        Malformed{"a glyph cut short", "char 0x20\n........\n", 2, "after row 1 of char 0x20"},
        Malformed{"garbage after the code", "char 0x20x\n" + blank_rows, 1, "char 0x20"},
        Malformed{"the last glyph missing",
                  [] {
                      std::string text;
                      for (int code = 0x20; code < 0x7A; ++code) {
                          char header[16];
                          std::snprintf(header, sizeof header, "char 0x%02X\n", code);
                          text += header + blank_rows;
                      }
                      return text;
                  }(),
                  90 * 9, "before char 0x7A"}),
    [](const auto& info) { return named(info.param.what); });

TEST(FontText, TakesCarriageReturnsBlankLinesAndUpperOrLowerHex) {
    std::string text;
    for (int code = 0x20; code <= 0x7A; ++code) {
        char header[24];
        std::snprintf(header, sizeof header, "\r\nchar 0x%02x %c\r\n", code, code);
        text += header;
        for (int r = 0; r < 8; ++r)
            text += r == 0 && code == 0x41 ? "#......#\r\n" : "........\r\n";
    }
    const auto parsed = tools::parse_font_text(text);
    ASSERT_TRUE(std::holds_alternative<tools::FontRom>(parsed));
    // Glyphs take eight bytes each, so the first row of 0x41 is byte 33 * 8 = 264. Its two end
    // pixels are bits 7 and 0, giving 0x81.
    EXPECT_EQ(std::get<tools::FontRom>(parsed)[(0x41 - 0x20) * 8], 0x81);
}

} // namespace
