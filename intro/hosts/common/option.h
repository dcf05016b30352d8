// What a host declares beside its code: the option that picks it, the options it takes, and
// what each does with its settings. The table of hosts gathers these rows; the command line,
// --help, the manual page and the README's table of options are all made from them.
#pragma once

#include "intro/hosts/common/module.h"
#include "intro/pc/host.h"
#include "intro/pc/machine.h"

#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace hosts {

// What an option's value is, and so how it is checked before it is set. A value refused
// fails as "expected " and the row's `expected` ("N from 1 to 8").
enum class Kind {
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
template <class HostSettings> struct Option {
    const char* name;            // "--window-scale"
    const char* value = nullptr; // what it takes ("N"), or null when it takes nothing
    const char* help = "";
    Kind kind = Kind::flag;
    const char* expected = nullptr; // what a refused value says is expected
    double least = 0, most = 0;     // whole, number
    const char* choices = nullptr;  // choice
    bool HostSettings::* flag = nullptr;
    void (*whole)(HostSettings& settings, long value) = nullptr;
    void (*number)(HostSettings& settings, double value) = nullptr;
    void (*choice)(HostSettings& settings, int which) = nullptr;
    std::string HostSettings::* text = nullptr;
    // Checks the value and sets it, or fails with what is wrong as "expected ...".
    pc::Status (*parse)(HostSettings& settings, std::string_view value) = nullptr;
    bool value_optional = false;      // "--integer-scale" or "--integer-scale both"
    bool picks_host = false;          // given without a host option, it picks its host
    const char* short_form = nullptr; // an older spelling it is also given under: "-root"
    const char* not_with = nullptr;   // a host option it has no effect with, if any
    bool viewers_only = false;        // only with the hosts a viewer watches, those by default
};

// A whole number from `least` to `most`, and nothing else.
std::optional<long> parse_whole(std::string_view text, long least, long most);
// A finite number from `least` to `most`, and nothing else.
std::optional<double> parse_number(std::string_view text, double least, double most);
// Where `text` is among `choices` ("rows|both"), or nothing.
std::optional<int> parse_choice(std::string_view text, const char* choices);

// Checks `value` as the row's kind says and sets it, or fails as "expected ...".
template <class HostSettings>
pc::Status apply(const Option<HostSettings>& o, HostSettings& s, std::string_view value) {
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

// A host's row: its name, the option that picks it, its opener and its options.
template <class HostSettings> struct HostRow {
    const char* name; // in messages: "window"
    // The option that picks it ("--frames"), a row as its options are; its value, if any, is
    // set as theirs are.
    Option<HostSettings> pick;
    bool by_default = false; // tried, in the table's order, when no host option is given
    // Opens the host for a run, or fails with one line naming what is missing or wrong; null
    // for a host in a module, whose opener is the module's.
    OpenHost<HostSettings> open = nullptr;
    const char* options_title = nullptr; // the heading of its options in --help: "In the window"
    std::span<const Option<HostSettings>> options{};
    // After the whole command line: what its options say together, or null.
    pc::Status (*check)(const HostSettings& settings) = nullptr;
    // Whether the environment names what the host opens on (a display for the window), so
    // that the default hosts after it would not be reached; null: it does not say.
    bool (*available)() = nullptr;
    // The module the host's code is in, loaded when the host is opened; none: in the program.
    ModuleRef<HostSettings> module{};
};

// A whole number, 0 or more, and nothing else.
std::optional<long> parse_count(std::string_view text);

// "AxB" as two whole numbers, each from `least` to `most`.
struct Pair {
    long a, b;
};
std::optional<Pair> parse_pair(std::string_view text, long least, long most);

} // namespace hosts
