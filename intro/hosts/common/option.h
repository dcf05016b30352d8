// What a host declares beside its code: the option that picks it, the options it takes (rows of
// intro/component/option.h), and what its options say together. The table of hosts gathers
// these rows.
#pragma once

#include "intro/component/option.h"
#include "intro/hosts/common/module.h"
#include "intro/music/settings.h"
#include "intro/pc/machine.h"
#include "intro/pc/status.h"

#include <memory>
#include <span>
#include <string_view>

namespace hosts {

using component::Kind;
using component::Option;
using component::Pair;
using component::parse_count;
using component::parse_number;
using component::parse_pair;
using component::parse_whole;

// What a host does with the music of --music: nothing (it is refused), plays it along (live,
// by the program), or puts it into what it writes (encoded, into its settings' `music`).
enum class Music { none, live, encoded };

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
    Music music = Music::none;
    // Encoded: where the host's settings take the music's.
    music::MusicSettings HostSettings::* music_into = nullptr;
    // The module the host's code is in, loaded when the host is opened; none: in the program.
    ModuleRef<HostSettings> module{};
};

} // namespace hosts
