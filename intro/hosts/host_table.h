// The table of hosts the program can play on, gathered from the rows each host declares in
// its folder (its options.cpp), and the options every host takes. The command line, --help,
// the manual page and the README's table of options are all made from it.
#pragma once

#include "intro/hosts/settings.h"
#include "intro/pc/host.h"

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace hosts {

// One option of the command line: a host's, or one every host takes.
struct OptionEntry {
    const char* option; // "--fps"
    const char* value;  // what it takes ("N"), or null when it takes none
    const char* help;   // its text in --help, broken into lines where --help breaks it
    // Checks and sets the value ("" for an option without one); null for --help and --version.
    std::function<pc::Status(Settings&, std::string_view)> apply;
    const HostEntry* host = nullptr;  // the host it belongs to; null: every host
    const char* not_with = nullptr;   // a host option it has no effect on, if any
    const char* short_form = nullptr; // "-h" for "--help"
    bool viewers_only = false;        // only with the hosts a viewer watches, those by default
    bool value_optional = false;      // "--integer-scale" or "--integer-scale both"
    bool picks_host = false;          // given without a host option, it picks its host
};

// One row of the table of hosts.
struct HostEntry {
    const char* name;   // in messages: "window"
    const char* option; // the option that picks it: "--frames"
    const char* value;  // what the option takes ("DIR"), or null when it takes nothing
    bool value_optional;
    const char* help;
    bool by_default; // tried, in table order, when no host option is given
    const char* options_title;
    // Opens the host for a run, or fails with one line naming what is missing or wrong. An
    // encoded host takes `music` (the music opened for the run, or null) into what it writes.
    using Open = pc::Status(const Settings&, std::unique_ptr<music::Source>& music,
                            std::unique_ptr<pc::Host>&);
    std::function<Open> open;
    std::function<pc::Status(Settings&, std::string_view)> apply; // its value; null: none
    std::function<pc::Status(const Settings&)> check;             // its options together
    std::vector<OptionEntry> options;
    bool (*available)() = nullptr;                          // as HostRow::available
    Music music = Music::none;                              // as HostRow::music
    std::function<pc::Status(const Settings&)> keeps_music; // as HostRow::keeps_music; null: none
};

// Every host, in the order --help lists them.
std::span<const HostEntry> host_table();

// The options every host takes, and --help and --version, in the order --help lists them.
std::span<const OptionEntry> common_options();

// The row of the host called `name`, or null.
const HostEntry* find_host(std::string_view name);

} // namespace hosts
