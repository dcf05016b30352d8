// The command line, made from the table of hosts and the options beside it.
#pragma once

#include "intro/hosts/settings.h"

#include <string>
#include <variant>
#include <vector>

namespace hosts {

// The settings, or the exit status to end with (0 after --help or --version, 2 after a usage
// error, which has been reported in one line with a hint).
std::variant<Settings, int> parse_command_line(int argc, char** argv);

// One option as --help and the documents show it.
struct HelpRow {
    std::string names; // "-h, --help"
    std::string value; // "WxH", "[WxH]" or ""
    const char* help;  // broken into lines where --help breaks it
};

struct HelpGroup {
    std::string title; // "Options"
    std::vector<HelpRow> rows;
};

// The options in --help's groups and order: the hosts, the options every host takes, then each
// host's own.
std::vector<HelpGroup> help_groups();

// What --help prints: the hosts, the options every host takes, each host's own, and the keys.
std::string help_text();

// The status to end a run the command line settled with: `status`, or 1 when what it printed
// (--help, --version) did not all reach standard output, flushed and closed, as one line on
// stderr says.
int close_standard_output(int status);

} // namespace hosts
