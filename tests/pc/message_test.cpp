// What a message shows of outside input: control bytes, backslashes and what is not UTF-8 as
// escapes, everything else as it is.
#include "intro/pc/message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Holds pc::printable to its escaping rules in two ways. A table pins the exact text for chosen
// inputs, and a sweep over short byte strings then checks two properties without expected texts.
// For the sweep, has_control looks for control characters left in the output, and read_back undoes
// the escapes so the result can be compared with the input.
TEST(Message, EscapesControlsAndWhatIsNotUtf8AndKeepsTheRest) {
    const struct {
        const char* what;
        // Not const char*, so the octal row can pass its length, 4; its leading NUL would end a
        // plain literal at once.
        std::string in, shown;
    } cases[] = {
        {"plain text", "frames/a b.png", "frames/a b.png"},
        {"a terminal's title and colour", "\x1b]0;PWNED\a\x1b[31mRED",
         "\\033]0;PWNED\\a\\033[31mRED"},
        {"the named controls", "\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
        {"other controls in octal", std::string("\0\x01\x1f\x7f", 4), "\\000\\001\\037\\177"},
        {"a backslash, so that an escape reads one way", "a\\033", "a\\\\033"},
        {"valid UTF-8 of every length", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0",
         "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
        {"a C1 control (CSI) in UTF-8",
         "\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"},
        {"a byte that is never UTF-8", "\xff\xfe", "\\xff\\xfe"},
        {"a lone continuation byte", "a\x80z", "a\\x80z"},
        {"a sequence cut short", "\xe2\x82", "\\xe2\\x82"},
        {"cut short before ASCII", "\xe2\x82z", "\\xe2\\x82z"},
        {"overlong forms", "\xc0\x80 \xe0\x80\xaf \xf0\x82\x82\xac",
         "\\xc0\\x80 \\xe0\\x80\\xaf \\xf0\\x82\\x82\\xac"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"the last code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"Latin-1 text", "caf\xe9", "caf\\xe9"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::printable(c.in), c.shown) << c.what;
}

// Every string of one and two bytes, and of three bytes after each lead byte of a longer
// sequence: what is shown has no control byte (C0, DEL or C1) and reads back as the input.
std::string read_back(const std::string& shown) {
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            out += shown[i];
            continue;
        }
        const char kind = shown[++i];
        // strchr also matches the terminator, hence the separate test for '\0'.
        if (const char* named = std::strchr("abtnvfr", kind); named != nullptr && kind != '\0') {
            // The letters stand in code order from 7 to 13: 'n' is at offset 3, giving 10.
            out += static_cast<char>('\a' + (named - "abtnvfr"));
        } else if (kind == '\\') {
            out += '\\';
        } else if (kind == 'x') {
            // Exactly two digits, so in \x9b31m the 31 stays text.
            out += static_cast<char>(std::stoi(shown.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            // Here i is already on the first of three digits; adding 2 leaves the last for the
            // loop's own step.
            out += static_cast<char>(std::stoi(shown.substr(i, 3), nullptr, 8));
            i += 2;
        }
    }
    return out;
}

bool has_control(const std::string& shown) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080 to U+009F are C2 80 to C2 9F. A byte in that range after another lead is no
        // control: the euro sign is E2 82 AC.
        if (c == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xA0)
            return true;
    }
    return false;
}

TEST(Message, NothingShownIsAControlAndEverythingReadsBack) {
    std::vector<std::string> inputs;
    for (int a = 0; a < 256; ++a) {
        inputs.emplace_back(1, static_cast<char>(a));
        for (int b = 0; b < 256; ++b) {
            inputs.push_back({static_cast<char>(a), static_cast<char>(b)});
            // The third bytes include both ends of the continuation range, 80 and BF, and C0 just
            // past it; the 'z' cuts four-byte sequences short.
            if (a >= 0xE0)
                for (int c : {0x00, 0x41, 0x80, 0x9B, 0xBF, 0xC0})
                    inputs.push_back(
                        {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), 'z'});
        }
    }
    for (const std::string& in : inputs) {
        const std::string shown = pc::printable(in);
        ASSERT_FALSE(has_control(shown)) << testing::PrintToString(in) << " -> " << shown;
        ASSERT_EQ(read_back(shown), in) << shown;
    }
}

} // namespace
