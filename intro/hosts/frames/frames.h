// The frame files' opener, the row of the table of hosts that picks them.
#pragma once

#include "intro/hosts/frames/options.h"

namespace hosts {

pc::Status open_frames(const FramesSettings& settings, const pc::MachineOptions& machine,
                       std::unique_ptr<pc::Host>& host);

} // namespace hosts
