// The command line, made from the table of hosts and the options beside it.
#pragma once

#include "intro/hosts/settings.h"

#include <string>
#include <variant>

namespace hosts {

// The settings, or the exit status to end with (0 after --help or --version, 2 after a usage
// error, which has been reported in one line with a hint).
std::variant<Settings, int> parse_command_line(int argc, char** argv);

struct OptionEntry;

// An option's names as --help and the documents show them: "-h, --help", "--fps".
std::string option_names(const OptionEntry& option);

// What --help prints: the hosts, the options every host takes, each host's own, and the keys.
std::string help_text();

// The status to end a run the command line settled with: `status`, or 1 when what it printed
// (--help, --version) did not all reach standard output, flushed and closed, as one line on
// stderr says.
int close_standard_output(int status);

} // namespace hosts
