// The terminal's settings and its row in the table of hosts, with the options it takes.
#pragma once

#include "intro/hosts/common/option.h"

#include <string>

namespace hosts {

struct TerminalSettings {
    std::string draw; // --draw: how the terminal draws ("": its choice)
};

extern const HostRow<TerminalSettings> terminal_row;

} // namespace hosts
