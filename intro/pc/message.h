// One-line messages on standard error, in the program's name, with whatever came from outside
// (the command line, a file name, the environment, a library's error text) made safe to show.
// Header only, so that the build-time tools use it too without linking the PC model.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace pc {

// The program's one name: every message, hint and usage line says it.
inline constexpr const char* program_name = "velmoran";

namespace message_detail {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one
// (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
inline std::size_t utf8_length(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned lead = byte(0);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0 || s.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

inline void append_hex(std::string& out, unsigned char c) {
    constexpr const char* digits = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
}

} // namespace message_detail

// `text` as it may be shown on a terminal, quoted the way ls and git quote names: control
// bytes as \a \b \t \n \v \f \r or in octal (\033, \177), the C1 controls (U+0080 to U+009F)
// and bytes that are not UTF-8 in hex (\xc2\x9b, \xff), a backslash as \\, and the rest of
// the text, valid UTF-8 included, as it is. So a message stays one line, and nothing quoted
// in it can move the cursor, retitle the window or change a colour.
inline std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = message_detail::utf8_length(text.substr(i));
            const bool c1 =
                length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
            if (length == 0 || c1) {
                for (std::size_t k = 0; k < (c1 ? 2 : 1); ++k)
                    message_detail::append_hex(out, static_cast<unsigned char>(text[i + k]));
                i += c1 ? 2 : 1;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
            continue;
        }
        ++i;
        if (c >= 0x20 && c != 0x7F && c != '\\') {
            out += static_cast<char>(c);
            continue;
        }
        out += '\\';
        if (c == '\\') {
            out += '\\';
        } else if (c >= '\a' && c <= '\r') {
            out += "abtnvfr"[c - '\a'];
        } else {
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + ((c >> 3) & 7));
            out += static_cast<char>('0' + (c & 7));
        }
    }
    return out;
}

// "NAME: MESSAGE" and a line end on standard error in one write, the message made printable.
inline void report(std::string_view message, const char* name = program_name) {
    const std::string line = std::string(name) + ": " + printable(message) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace pc
