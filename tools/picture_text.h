// The picture's text form (assets/picture.txt): "level C N" lines giving a character C the
// colour index N, then "picture W H" and H rows of W such characters. Lines starting with ';'
// and blank lines before the rows are skipped. The show's rules for its picture stand at the
// head of assets/picture.txt; the parser refuses a picture that breaks the size rules, and
// picture_warnings names what else the show would draw badly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tools {

struct TextPicture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint8_t> pixels; // row-major colour indices, width * height
};

struct PictureError {
    int line = 0; // 1-based line of the text where the fault is
    std::string message;
};

std::variant<TextPicture, PictureError> parse_picture_text(std::string_view text);

// Where the show draws the picture: its top-left corner at (120, 75) of the 320x200 frame.
constexpr int picture_room_width = 320 - 120;
constexpr int picture_room_height = 200 - 75;
// The hottest level that fades cleanly: where 255s meet, the brightening pass wraps them to 0.
constexpr int hottest_level = 254;

// One line for each rule the picture breaks that still lets it be written: a level above
// hottest_level, or a size beyond the room right of and below the picture's corner.
std::vector<std::string> picture_warnings(const TextPicture& picture);

} // namespace tools
