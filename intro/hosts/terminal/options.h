// The terminal's settings and its row in the table of hosts, with the options it takes.
#pragma once

#include "intro/hosts/common/option.h"

#include <string>

namespace hosts {

struct TerminalSettings {
    std::string draw; // --draw: how the terminal draws ("": its choice)
};

extern const HostRow<TerminalSettings> terminal_row;

// The terminal's code, in its module; linked into the program instead, the weak declaration finds
// it.
extern "C" [[gnu::weak]] const HostModule<TerminalSettings> velmoran_host_terminal;

} // namespace hosts
