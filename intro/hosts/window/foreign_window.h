// Drawing on a window another program made, as a screensaver does: the one its daemon names in
// XSCREENSAVER_WINDOW or on the command line (--window-id), or the root window.
#pragma once

#include "intro/pc/status.h"

struct SDL_Window;

namespace hosts {

// The window to draw on: `given` (--window-id) when it is not 0, else XSCREENSAVER_WINDOW's,
// else the root window. Fails in one line when the variable is no window id, or the window is
// not there or cannot be drawn on.
pc::Status find_foreign_window(unsigned long given, unsigned long& id);

// The window `id` as one SDL draws into, which follows its size and exposures.
pc::Status adopt_foreign_window(unsigned long id, SDL_Window*& window);

} // namespace hosts
