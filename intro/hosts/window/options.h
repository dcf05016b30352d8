// The window's settings and its row in the table of hosts, with the options it takes.
#pragma once

#include "intro/hosts/common/option.h"

#include <optional>
#include <string>
#include <string_view>

namespace hosts {

// --integer-scale: none, rows a whole number of pixels high (the picture kept at 4:3), or
// every pixel whole across and down.
enum class IntegerScale { off, rows, both };

struct WindowSettings {
    int width = 0, height = 0; // --window WxH; 0: the default size
    int scale = 0;             // --window-scale N: N times 320x240; 0: not given
    bool fullscreen = false;   // --fullscreen
    IntegerScale integer_scale = IntegerScale::off; // --integer-scale [rows|both]
    bool square = false;                            // --aspect square
    bool pace_display = false;                      // --pace display
    bool vsync = true;                              // --vsync off
    std::string renderer;                           // --renderer NAME; "": chosen by cost
    // What it draws of how the run goes, from the run's settings.
    bool hold = false;              // the closing text kept on its text screen (--hold)
    bool lab = false;               // the lab's screen (--lab)
    bool saver = false;             // on a window another program made, input left to it (--root)
    unsigned long window_id = 0;    // --window-id ID; 0: XSCREENSAVER_WINDOW's, else the root
    std::string title = "VELMORAN"; // the show's name, or a remix's (--remix)
};

extern const HostRow<WindowSettings> window_row;

// An X window's id as screensavers are given it: "0x1a00004" or decimal, above 0 and within
// the 29 bits of an X resource id.
std::optional<unsigned long> parse_window_id(std::string_view text);

// Whether the environment names a display for the window (DISPLAY, WAYLAND_DISPLAY, or a
// driver of SDL's by SDL_VIDEODRIVER): where it does, the default hosts play in a window.
bool display_named();

// The window's code, in its module; linked into the program instead, the weak declaration finds it.
extern "C" [[gnu::weak]] const HostModule<WindowSettings> velmoran_host_window;

} // namespace hosts
