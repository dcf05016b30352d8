// The window's opener, the row of the table of hosts that picks it.
#pragma once

#include "intro/hosts/window/options.h"

namespace hosts {

pc::Status open_window(const WindowSettings& settings, const pc::MachineOptions& machine,
                       std::unique_ptr<pc::Host>& host);

// Whether the environment names a display for the window (DISPLAY, WAYLAND_DISPLAY, or a
// driver of SDL's by SDL_VIDEODRIVER): where it does, the default hosts play in a window.
bool display_named();

} // namespace hosts
