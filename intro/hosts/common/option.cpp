// The values options share: whole numbers and pairs of them.
#include "intro/hosts/common/option.h"

#include <charconv>

namespace hosts {

std::optional<long> parse_count(std::string_view text) {
    long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // "12a" stops at the a, short of the end; empty text or a number too big for a long sets ec.
    if (ec != std::errc() || end != text.data() + text.size() || v < 0) return std::nullopt;
    return v;
}

std::optional<Pair> parse_pair(std::string_view text, long least, long most) {
    // Splits at the first x, so "1x2x3" leaves "2x3" for the second number, which parse_count
    // refuses.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto a = parse_count(text.substr(0, x));
    auto b = parse_count(text.substr(x + 1));
    if (!a || !b || *a < least || *b < least || *a > most || *b > most) return std::nullopt;
    return Pair{*a, *b};
}

} // namespace hosts
