// What a host declares beside its code: the option that picks it, the options it takes (rows of
// intro/component/option.h), and what its options say together. The table of hosts gathers
// these rows.
#pragma once

#include "intro/component/option.h"
#include "intro/hosts/common/module.h"
#include "intro/music/source.h"
#include "intro/pc/machine.h"
#include "intro/pc/status.h"
#include "intro/run/settings.h"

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

// What a host does with the music of --music, which the program opens before any host: nothing
// (it is refused), plays it along (live: the program plays it beside the host, which is given
// it as its follower), or puts it into what it writes (encoded: handed to the host opened, in
// its settings' `music_into`).
enum class Music { none, live, encoded };

// What an option a host lists among its own may set beyond them: how the run goes (the
// window's --lab), with the host's settings beside.
template <class HostSettings> struct Steering {
    HostSettings& host;
    run::Settings& run;
};

// Such an option, listed in --help before the host's option `before`, or after them all.
template <class HostSettings> struct RunOption {
    Option<Steering<HostSettings>> row;
    const char* before = nullptr;
};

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
    std::span<const RunOption<HostSettings>> run_options{}; // listed among `options`
    // What it draws of how the run goes (the window: the lab's screen, the closing text held, a
    // screensaver's window), taken from the run's settings before it is checked and opened.
    void (*from_run)(HostSettings& settings, const run::Settings& run) = nullptr;
    // After the whole command line: what its options say together, or null.
    pc::Status (*check)(const HostSettings& settings) = nullptr;
    // Whether the environment names what the host opens on (a display for the window), so
    // that the default hosts after it would not be reached; null: it does not say.
    bool (*available)() = nullptr;
    Music music = Music::none;
    // Encoded: where the host's settings take the music opened for the run.
    music::Opened HostSettings::* music_into = nullptr;
    // Encoded: with --music, why what its options say it writes cannot keep the music (a
    // picture, which has no sound), or null.
    pc::Status (*keeps_music)(const HostSettings& settings) = nullptr;
    // The module the host's code is in, loaded when the host is opened; none: in the program.
    ModuleRef<HostSettings> module{};
};

} // namespace hosts
