// A remix file: the show's message, credits, closing text and picture of someone's own, as
// `key: value` lines of UTF-8 text. This reads the text alone; the picture it names is read by
// remix.h, and the page reads the same text through the same code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace remix {

// Where the show draws each text, in 8-pixel cells from where it starts to the screen's right
// edge: the message from column 10, the credits from column 140; the closing text is printed
// on the 80 x 25 text screen.
inline constexpr std::size_t message_width = (320 - 10) / 8;
inline constexpr std::size_t credits_width = (320 - 140) / 8;
inline constexpr std::size_t credits_lines = 2;
inline constexpr std::size_t closing_width = 80;
inline constexpr std::size_t closing_lines = 25;
// The characters the ROM font has glyphs for.
inline constexpr char32_t first_glyph = 32, last_glyph = 122;
// A remix file is read no further than this: a picture-data line of the largest PCX the show
// can take, in base64, and the texts.
inline constexpr std::size_t longest_remix_file = 512 * 1024;

// What a remix file says; a part it leaves out is not there, and the original's is shown.
struct RemixFile {
    std::optional<std::string> message;
    std::vector<std::string> credits; // none, one or two lines
    std::optional<std::vector<std::string>> closing;
    std::optional<std::string> picture;     // a file's name, as written
    std::vector<std::uint8_t> picture_data; // a picture's bytes, from picture-data
    std::size_t picture_line = 0;           // the line that gave the picture
};

// Why a remix file is refused: the line (from 1; 0 for the file as a whole), the key of that
// line (empty when the line has none), and what is wrong, as one line.
struct Refusal {
    std::size_t line = 0;
    std::string key;
    std::string what;
};

struct Parsed {
    RemixFile remix;
    std::optional<Refusal> refusal;
};

// Reads a remix file's text. A value is everything after the colon and the one space that
// follows it; a line starting with '#' and an empty line say nothing; CRLF line ends and a
// byte-order mark at the start are taken.
Parsed parse_remix(std::string_view text);

// The remix file that says `remix` again, key by key in the order above, the picture as a
// picture-data line: what the page saves.
std::string remix_text(const RemixFile& remix);

// The window's title for a closing text: its first line that is not empty, trimmed, or empty.
std::string title_of(std::string_view closing);

} // namespace remix
