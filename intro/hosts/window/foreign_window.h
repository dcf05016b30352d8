// Drawing on a window another program made, as a screensaver does: the one its daemon names in
// XSCREENSAVER_WINDOW or on the command line (--window-id), or the root window.
#pragma once

#include "intro/pc/host.h"

#include <optional>
#include <string_view>

struct SDL_Window;

namespace hosts {

// An X window's id as screensavers are given it: "0x1a00004" or decimal, above 0 and within
// the 29 bits of an X resource id.
std::optional<unsigned long> parse_window_id(std::string_view text);

// The window to draw on: `given` (--window-id) when it is not 0, else XSCREENSAVER_WINDOW's,
// else the root window. Fails in one line when the variable is no window id, or the window is
// not there or cannot be drawn on.
pc::Status find_foreign_window(unsigned long given, unsigned long& id);

// The window `id` as one SDL draws into, which follows its size and exposures.
pc::Status adopt_foreign_window(unsigned long id, SDL_Window*& window);

} // namespace hosts
