// Reads the picture's text form into colour indices, naming the line of the first fault.
#include "tools/picture_text.h"

#include <array>
#include <charconv>
#include <optional>

namespace tools {

namespace {

// The whole text must be the number: from_chars stops at the x of "12x", short of the end, and
// that is refused. Empty text, a leading space or '+', and a value too large for int are refused
// as well.
std::optional<int> number(std::string_view text, int lowest, int highest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

// Splits at the first space: "level . 0" gives "level" and ". 0".
std::pair<std::string_view, std::string_view> first_word(std::string_view line) {
    const std::size_t space = line.find(' ');
    // Without a space the second part is empty, so a bare "picture" reaches number() with empty
    // text and gets the usual fault.
    if (space == std::string_view::npos) return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

// A comment needs its ';' in the first column; an indented one is not skipped.
bool skipped(std::string_view line) {
    return line.starts_with(';') || line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

// Works in three stages: level lines up to the "picture" line, then exactly H rows, then nothing
// but blank lines and comments. Returns at the first fault. An accepted picture holds width *
// height indices, row after row from the top.
std::variant<TextPicture, PictureError> parse_picture_text(std::string_view text) {
    // Indexed by the character's byte value. An empty optional means the character has no level,
    // which keeps it apart from one given level 0.
    std::array<std::optional<std::uint8_t>, 256> levels{};
    TextPicture picture;
    bool in_rows = false;
    int rows = 0;
    int number_of_line = 0;

    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The test for npos is needed: npos + 1 wraps to 0, and a last line without a newline
        // would be read again without end.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before anything is skipped, so comments and blank lines count and the number
        // matches what an editor shows.
        ++number_of_line;
        // With CRLF line ends the '\r' would otherwise count as one more pixel in the row.
        if (line.ends_with('\r')) line.remove_suffix(1);
        const auto fault = [&](std::string message) {
            return PictureError{number_of_line, std::move(message)};
        };

        if (in_rows) {
            if (rows == picture.height) {
                if (skipped(line)) continue;
                return fault("expected the end of the file after " +
                             std::to_string(picture.height) + " rows");
            }
            // Rows are not passed through skipped(): a space or ';' may be a pixel character with
            // a level of its own. A blank line between rows is therefore a fault.
            if (line.size() != picture.width)
                return fault("row " + std::to_string(rows + 1) + " has " +
                             std::to_string(line.size()) + " characters; the picture is " +
                             std::to_string(picture.width) + " wide");
            for (std::size_t x = 0; x < line.size(); ++x) {
                // The cast keeps bytes from 0x80 up from becoming negative indices where char is
                // signed.
                const auto level = levels[static_cast<unsigned char>(line[x])];
                if (!level)
                    return fault("row " + std::to_string(rows + 1) + ", column " +
                                 std::to_string(x + 1) + ": '" + line[x] + "' has no level line");
                picture.pixels.push_back(*level);
            }
            ++rows;
            continue;
        }
        if (skipped(line)) continue;

        const auto [word, rest] = first_word(line);
        if (word == "level") {
            // "level C N": one character, a space, an index 0..255.
            const auto index =
                rest.size() >= 3 && rest[1] == ' ' ? number(rest.substr(2), 0, 255) : std::nullopt;
            // For "level . 0" rest is ". 0": the character, a space, then the number from position
            // 2. The size test comes first, so rest[1] is not read from a shorter text.
            if (!index) return fault("expected \"level C N\" with N from 0 to 255");
            auto& level = levels[static_cast<unsigned char>(rest[0])];
            if (level) return fault(std::string("'") + rest[0] + "' has a level already");
            level = static_cast<std::uint8_t>(*index);
        } else if (word == "picture") {
            const auto [width_text, height_text] = first_word(rest);
            const auto width = number(width_text, 1, 320);
            const auto height = number(height_text, 1, 200);
            if (!width || !height)
                return fault("expected \"picture W H\" with W from 1 to 320 and H from 1 to 200");
            // The show's loader reads a row's padding byte as one more pixel.
            if (*width % 2 != 0)
                return fault("the picture is " + std::to_string(*width) +
                             " wide; the show needs an even width");
            // The range checks above make both casts lossless. From here on no level line is
            // recognised; one that follows is read as a row of pixels.
            picture.width = static_cast<std::uint16_t>(*width);
            picture.height = static_cast<std::uint16_t>(*height);
            in_rows = true;
        } else {
            return fault("expected a \"level\" or \"picture\" line, found \"" + std::string(line) +
                         "\"");
        }
    }
    // The fault names the last line read, which is 0 for an empty file.
    if (!in_rows) return PictureError{number_of_line, "the file has no \"picture W H\" line"};
    if (rows < picture.height)
        return PictureError{number_of_line, "the file ends after " + std::to_string(rows) + " of " +
                                                std::to_string(picture.height) + " rows"};
    return picture;
}

// Each rule is checked independently, so one picture can collect several warnings; the caller
// decides what to do with them, and the picture itself is unchanged.
std::vector<std::string> picture_warnings(const TextPicture& picture) {
    std::vector<std::string> warnings;
    // Counted over the whole picture to give a single warning rather than one for each pixel.
    std::size_t too_hot = 0;
    for (const std::uint8_t v : picture.pixels)
        if (v > hottest_level) ++too_hot;
    if (too_hot > 0)
        warnings.push_back(
            std::to_string(too_hot) + (too_hot == 1 ? " pixel has" : " pixels have") +
            " level 255; where 255s meet, " +
            "the brightening pass wraps them to 0 and the fading picture " +
            "breaks into dark stripes: use " + std::to_string(hottest_level) + " at most");
    // The column 120 here and the row 75 below are written out in the messages, while the limits
    // come from constants; if the picture's place changes, both have to follow.
    if (picture.width > picture_room_width)
        warnings.push_back("the picture is " + std::to_string(picture.width) +
                           " wide; drawn from column 120, a row wider than " +
                           std::to_string(picture_room_width) +
                           " runs on at the left edge of the next frame row");
    if (picture.height > picture_room_height)
        warnings.push_back("the picture is " + std::to_string(picture.height) +
                           " high; drawn from row 75, rows past " +
                           std::to_string(picture_room_height) + " fall off the frame");
    return warnings;
}

} // namespace tools
