// The values options share: whole numbers, numbers, choices and pairs of whole numbers.
#include "intro/component/option.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace component {

std::optional<long> parse_whole(std::string_view text, long least, long most) {
    long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars skips no leading space or plus sign and stops at the first character it can't
    // use; without the test of `end`, "12a" would pass as 12.
    if (ec != std::errc() || end != text.data() + text.size() || v < least || v > most)
        return std::nullopt;
    return v;
}

std::optional<double> parse_number(std::string_view text, double least, double most) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars also reads "nan", which is neither below `least` nor above `most`, so the bounds
    // alone would let it through.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < least ||
        v > most)
        return std::nullopt;
    return v;
}

std::optional<int> parse_choice(std::string_view text, const char* choices) {
    int which = 0;
    for (std::string_view rest = choices;; ++which) {
        const std::size_t bar = rest.find('|');
        // Compared before the npos test, since the last choice has no bar after it and is then all
        // of `rest`: "both" in "rows|both" gives 1.
        if (rest.substr(0, bar) == text) return which;
        if (bar == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(bar + 1);
    }
}

std::optional<long> parse_count(std::string_view text) {
    return parse_whole(text, 0, LONG_MAX);
}

std::optional<Pair> parse_pair(std::string_view text, long least, long most) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto a = parse_whole(text.substr(0, x), least, most);
    // The split is at the first x, so "4x3x2" leaves "3x2" here, which parse_whole refuses.
    auto b = parse_whole(text.substr(x + 1), least, most);
    if (!a || !b) return std::nullopt;
    return Pair{*a, *b};
}

} // namespace component
