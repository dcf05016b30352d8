// The terminal's opener, the row of the table of hosts that picks it.
#pragma once

#include "intro/hosts/terminal/options.h"

namespace hosts {

pc::Status open_terminal(const TerminalSettings& settings, const pc::MachineOptions& machine,
                         std::unique_ptr<pc::Host>& host);

} // namespace hosts
