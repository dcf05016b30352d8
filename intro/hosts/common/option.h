// What a host declares beside its code: the option that picks it, the options it takes, and
// what each does with its settings. The table of hosts gathers these rows; the command line,
// --help, the manual page and the README's table of options are all made from them.
#pragma once

#include "intro/hosts/common/module.h"
#include "intro/pc/host.h"
#include "intro/pc/machine.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace hosts {

// One option a host takes. `help` is its text in --help, broken into lines where --help breaks
// it; `apply` checks the value (or "" for an option that takes none) and sets it, or fails
// with what is wrong as "expected ...".
template <class HostSettings> struct Option {
    const char* name;  // "--fullscreen"
    const char* value; // what it takes ("HOW"), or null when it takes nothing
    const char* help;
    pc::Status (*apply)(HostSettings& settings, std::string_view value);
    bool value_optional = false;      // "--integer-scale" or "--integer-scale both"
    bool picks_host = false;          // given without a host option, it picks its host
    const char* short_form = nullptr; // an older spelling it is also given under: "-root"
};

// A host's row: its name, the option that picks it, its opener and its options.
template <class HostSettings> struct HostRow {
    const char* name;    // in messages: "window"
    const char* option;  // the option that picks it: "--frames"
    const char* value;   // what that option takes ("DIR"), or null when it takes nothing
    bool value_optional; // "--window" or "--window WxH"
    const char* help;
    bool by_default; // tried, in the table's order, when no host option is given
    // Opens the host for a run, or fails with one line naming what is missing or wrong; null
    // for a host in a module, whose opener is the module's.
    OpenHost<HostSettings> open;
    // Sets the host option's value, as Option::apply; null when it takes none.
    pc::Status (*apply)(HostSettings& settings, std::string_view value);
    const char* options_title; // the heading of its options in --help: "In the window"
    std::span<const Option<HostSettings>> options;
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
