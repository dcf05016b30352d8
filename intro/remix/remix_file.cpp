// The remix file's lines, read and written.
#include "intro/remix/remix_file.h"

#include "intro/pc/message.h"
#include "intro/remix/base64.h"

#include <cstdio>

namespace remix {
namespace {

// The code point of the UTF-8 sequence at the start of `s`, and its length; a length of 0
// when `s` does not start with one.
struct Decoded {
    char32_t code = 0;
    std::size_t length = 0;
};

// Reads s[0] at once, so `s` must not be empty.
Decoded first_character(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) return {lead, 1};
    const std::size_t length = pc::message_detail::utf8_length(s);
    if (length == 0) return {};
    // The shift leaves the lead byte's payload bits, and each later byte adds six. For C3 A9 the
    // length is 2 and the mask 1F, giving 3, then 3 * 64 + 41 = 233, U+00E9.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code = (code << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return {code, length};
}

std::string code_point(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// Nothing, or why `value` cannot stand where the show puts it: a character without a glyph,
// or more characters than `width`.
std::optional<std::string> check_text(std::string_view value, std::size_t width,
                                      const char* place) {
    std::size_t count = 0;
    // `i` steps by bytes and `count` by characters, so the width is compared with characters.
    for (std::size_t i = 0; i < value.size(); ++count) {
        const Decoded c = first_character(value.substr(i));
        if (c.length == 0) return std::string("the line is not UTF-8 text");
        // A tab (9) falls below the range and '{' (123) just above it; both are refused.
        if (c.code < first_glyph || c.code > last_glyph)
            return "'" + std::string(value.substr(i, c.length)) + "' (" + code_point(c.code) +
                   ") has no glyph in the font, which has the characters from space to 'z'";
        i += c.length;
    }
    // Tested after the loop, so a character without a glyph is reported ahead of too great a
    // length. The message holds 310 / 8 = 38 characters.
    if (count > width)
        return "the line has " + std::to_string(count) + " characters, and " + place + " holds " +
               std::to_string(width);
    return std::nullopt;
}

// Carries the state of one parse: parse_remix counts `line`, read_line sets `key`, and take stores
// the value under it. A refusal copies both, so they must be current before refuse is called.
struct Reader {
    Parsed parsed;
    std::size_t line = 0;
    std::string key;

    void refuse(std::string what) { parsed.refusal = Refusal{line, key, std::move(what)}; }
    bool refused() const { return parsed.refusal.has_value(); }

    // Repeated keys and surplus lines return before anything is stored, while a text that fails
    // check_text is stored and then refused. The remix is therefore to be used only when there is
    // no refusal.
    void take(std::string_view value) {
        RemixFile& r = parsed.remix;
        std::optional<std::string> wrong;
        if (key == "message") {
            if (r.message) return refuse("a second 'message:' line; a remix has one message");
            wrong = check_text(value, message_width, "the message's line on the screen");
            r.message = std::string(value);
        } else if (key == "credits") {
            if (r.credits.size() == credits_lines)
                return refuse("a third 'credits:' line; the credits have two lines");
            wrong = check_text(value, credits_width, "the credits' line on the screen");
            r.credits.emplace_back(value);
        } else if (key == "closing") {
            // Made by the first closing line, even an empty one, so a closing that is present has
            // at least one line.
            if (!r.closing) r.closing.emplace();
            if (r.closing->size() == closing_lines)
                return refuse("the closing text has more than " + std::to_string(closing_lines) +
                              " lines, the text screen's height");
            wrong = check_text(value, closing_width, "the text screen");
            r.closing->emplace_back(value);
        } else if (key == "picture" || key == "picture-data") {
            // Both keys share this test, so a name and inline data cannot stand together in one
            // remix.
            if (r.picture || !r.picture_data.empty())
                return refuse("a second picture; a remix has one");
            // Kept because the picture is decoded after parsing, when take_remix needs the line
            // for its own refusal.
            r.picture_line = line;
            if (key == "picture") {
                if (value.empty()) return refuse("expected the name of a picture file");
                r.picture = std::string(value);
            } else if (!base64_decode(value, r.picture_data) || r.picture_data.empty()) {
                return refuse("the picture's data is not base64");
            }
        } else {
            return refuse("unknown key '" + key +
                          "': a remix has message, credits, closing, picture and "
                          "picture-data");
        }
        if (wrong) refuse(*wrong);
    }

    void read_line(std::string_view text) {
        // Done before the test for an empty line, so a blank line ending in CRLF counts as empty.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        // Without this, a line lacking a colon would be refused under the previous line's key.
        key.clear();
        if (text.empty() || text.front() == '#') return;
        // The first colon splits the line and later ones stay in the value: "message: a: b" gives
        // "a: b".
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos)
            return refuse("expected 'key: value' or a '#' comment");
        key = std::string(text.substr(0, colon));
        std::string_view value = text.substr(colon + 1);
        // Only one space goes, so a closing line can be indented by writing more.
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        take(value);
    }
};

// The space written here is the one read_line removes, so a value that itself starts with a space
// reads back unchanged.
void add_line(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += ':';
    if (!value.empty()) {
        out += ' ';
        out += value;
    }
    out += '\n';
}

} // namespace

Parsed parse_remix(std::string_view text) {
    Reader reader;
    if (text.size() > longest_remix_file) {
        reader.refuse("the file is larger than a remix can be (" +
                      std::to_string(longest_remix_file / 1024) + " KiB)");
        return reader.parsed;
    }
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // Left in, the mark would become part of the first key or hide a leading '#'.
    if (text.starts_with(bom)) text.remove_prefix(bom.size());
    // Stops at the first refusal, so a later line cannot replace it.
    while (!text.empty() && !reader.refused()) {
        ++reader.line;
        const std::size_t end = text.find('\n');
        // Without a final newline `end` is npos, and substr takes all that remains as the last
        // line.
        reader.read_line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return reader.parsed;
}

std::string remix_text(const RemixFile& remix) {
    std::string out;
    if (remix.message) add_line(out, "message", *remix.message);
    for (const std::string& line : remix.credits) add_line(out, "credits", line);
    if (remix.closing)
        for (const std::string& line : *remix.closing) add_line(out, "closing", line);
    // Data wins over a name when a caller has set both, since parse_remix would refuse a file with
    // two pictures.
    if (!remix.picture_data.empty())
        add_line(out, "picture-data", base64_encode(remix.picture_data));
    else if (remix.picture)
        add_line(out, "picture", *remix.picture);
    return out;
}

std::string title_of(std::string_view closing) {
    while (!closing.empty()) {
        const std::size_t end = closing.find('\n');
        std::string_view line = closing.substr(0, end);
        closing = end == std::string_view::npos ? std::string_view() : closing.substr(end + 1);
        const std::size_t first = line.find_first_not_of(' ');
        // A line of spaces alone is passed over too, which also means find_last_not_of below must
        // find a character.
        if (first == std::string_view::npos) continue;
        line.remove_prefix(first);
        // For "  Hi " the prefix leaves "Hi ", whose last character that is not a space is at 1,
        // so 3 - 1 - 1 = 1 is cut from the end.
        line.remove_suffix(line.size() - line.find_last_not_of(' ') - 1);
        return std::string(line);
    }
    return {};
}

} // namespace remix
