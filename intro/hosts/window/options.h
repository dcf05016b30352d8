// The window's settings and its row in the table of hosts, with the options it takes.
#pragma once

#include "intro/hosts/common/option.h"

#include <string>

namespace hosts {

struct WindowSettings {
    int width = 0, height = 0;  // --window WxH; 0: the default size
    int scale = 0;              // --window-scale N: N times 320x240; 0: not given
    bool fullscreen = false;    // --fullscreen
    bool integer_scale = false; // --integer-scale
    bool square = false;        // --aspect square
    bool pace_display = false;  // --pace display
    bool vsync = true;          // --vsync off
    std::string renderer;       // --renderer NAME; "": chosen by cost
    // --root or --window-id ID: as a screensaver, on a window another program made.
    bool saver = false;
    unsigned long window_id = 0; // --window-id ID; 0: XSCREENSAVER_WINDOW's, else the root
};

extern const HostRow<WindowSettings> window_row;

} // namespace hosts
