// The terminal's opener, the row of the table of hosts that picks it.
#pragma once

#include "intro/hosts/settings.h"
#include "intro/pc/host.h"

#include <memory>

namespace hosts {

pc::Status open_terminal(const Settings& settings, std::unique_ptr<pc::Host>& host);

} // namespace hosts
