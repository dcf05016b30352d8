// An option as a component of the program declares it (a host, the music, the run): its name,
// its value's word, its help and its kind, from which the command line checks and sets it, and
// --help, the manual page and the README's table of options are written.
#pragma once

#include "intro/pc/status.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace component {

// What an option's value is, and so how it is checked before it is set. A value refused
// fails as "expected " and the row's `expected` ("N from 1 to 8").
enum class Kind : std::uint8_t {
    flag,   // no value: `flag` is set, or `parse` called with ""; neither: the program answers it
    whole,  // a whole number from `least` to `most`, handed to `whole`
    number, // a finite number from `least` to `most`, handed to `number`
    choice, // one of `choices` ("rows|both"; none given: the first), its place handed to `choice`
    text,   // any text but an empty one, into `text`
    parsed, // a shape of its own (WxH, an X window's id), checked and set by `parse`
};

// One option, declared with designated initialisers: its name, its value's word, its help,
// its kind and what the kind sets. `help` is its text in --help, broken into lines where
// --help breaks it.
template <class Settings> struct Option {
    const char* name;            // "--window-scale"
    const char* value = nullptr; // what it takes ("N"), or null when it takes nothing
    const char* help = "";
    Kind kind = Kind::flag;
    bool value_optional = false;    // "--integer-scale" or "--integer-scale both"
    bool picks_host = false;        // given without a host option, it picks its host
    bool viewers_only = false;      // only with the hosts a viewer watches, those by default
    const char* expected = nullptr; // what a refused value says is expected
    double least = 0, most = 0;     // whole, number
    const char* choices = nullptr;  // choice
    bool Settings::* flag = nullptr;
    void (*whole)(Settings& settings, long value) = nullptr;
    void (*number)(Settings& settings, double value) = nullptr;
    void (*choice)(Settings& settings, int which) = nullptr;
    std::string Settings::* text = nullptr;
    // Checks the value and sets it, or fails with what is wrong as "expected ...".
    pc::Status (*parse)(Settings& settings, std::string_view value) = nullptr;
    const char* short_form = nullptr; // an older spelling it is also given under: "-root"
    const char* not_with = nullptr;   // a host option it has no effect with, if any
};

// A whole number from `least` to `most`, and nothing else.
std::optional<long> parse_whole(std::string_view text, long least, long most);
// A finite number from `least` to `most`, and nothing else.
std::optional<double> parse_number(std::string_view text, double least, double most);
// Where `text` is among `choices` ("rows|both"), or nothing.
std::optional<int> parse_choice(std::string_view text, const char* choices);

// Checks `value` as the row's kind says and sets it, or fails as "expected ...".
template <class Settings>
pc::Status apply(const Option<Settings>& o, Settings& s, std::string_view value) {
    const auto refused = [&o] { return pc::failed(std::string("expected ") + o.expected); };
    switch (o.kind) {
    case Kind::flag:
        if (o.flag == nullptr) return o.parse(s, value);
        s.*o.flag = true;
        return {};
    case Kind::whole: {
        // A bound past what a long holds is no bound.
        const auto bound = [](double b) {
            constexpr double longest = static_cast<double>(std::numeric_limits<long>::max());
            return b >= longest ? std::numeric_limits<long>::max() : static_cast<long>(b);
        };
        const auto v = parse_whole(value, bound(o.least), bound(o.most));
        if (!v) return refused();
        o.whole(s, *v);
        return {};
    }
    case Kind::number: {
        const auto v = parse_number(value, o.least, o.most);
        if (!v) return refused();
        o.number(s, *v);
        return {};
    }
    case Kind::choice: {
        const auto v = value.empty() && o.value_optional ? 0 : parse_choice(value, o.choices);
        if (!v) return refused();
        o.choice(s, *v);
        return {};
    }
    case Kind::text:
        if (value.empty() && o.expected != nullptr) return refused();
        s.*o.text = std::string(value);
        return {};
    case Kind::parsed:
        return o.parse(s, value);
    }
    return {};
}

// A whole number, 0 or more, and nothing else.
std::optional<long> parse_count(std::string_view text);

// "AxB" as two whole numbers, each from `least` to `most`.
struct Pair {
    long a, b;
};
std::optional<Pair> parse_pair(std::string_view text, long least, long most);

} // namespace component
