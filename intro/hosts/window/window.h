// The window's opener, the row of the table of hosts that picks it.
#pragma once

#include "intro/hosts/window/options.h"

namespace hosts {

pc::Status open_window(const WindowSettings& settings, const pc::MachineOptions& machine,
                       std::unique_ptr<pc::Host>& host);

} // namespace hosts
