// The picture's text form (assets/picture.txt): "level C N" lines giving a character C the
// colour index N, then "picture W H" and H rows of W such characters. Lines starting with ';'
// and blank lines before the rows are skipped.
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

} // namespace tools
