// The table of hosts the program can play on: each row names a host, the option that picks it
// and its opener. A new host is a folder of its own and one row in host_table.cpp.
#pragma once

#include "intro/hosts/settings.h"
#include "intro/pc/host.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace hosts {

// Opens a host for a run, or fails with one line naming what is missing or wrong.
using Opener = pc::Status (*)(const Settings& settings, std::unique_ptr<pc::Host>& host);

// One row of the table of hosts.
struct HostEntry {
    const char* name;   // in messages: "window"
    const char* option; // the option that picks it: "--frames"
    const char* value;  // what the option takes ("DIR"), or null when it takes nothing
    const char* help;   // its line in --help, after the option
    bool by_default;    // tried, in table order, when no host option is given
    Opener open;
    // For a host option with a value it may go without ("--window" or "--window WxH"): what it
    // does with one, as OptionEntry::apply.
    std::string (*apply)(Settings& settings, std::string_view value) = nullptr;
};

// Every host, in the order --help lists them.
std::span<const HostEntry> host_table();

// The row of the host called `name`, or null.
const HostEntry* find_host(std::string_view name);

} // namespace hosts
