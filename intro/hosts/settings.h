// What the command line asked for: the settings each host reads its own part of.
#pragma once

#include "intro/pc/machine.h"

#include <string>

namespace hosts {

struct HostEntry;

// --integer-scale: none, rows a whole number of pixels high (the picture kept at 4:3), or
// every pixel whole across and down.
enum class IntegerScale { off, rows, both };

struct Settings {
    const HostEntry* host = nullptr; // picked by its option; null: the default hosts
    std::string target;              // the host option's value (--frames DIR)
    std::string draw;                // --draw: how the terminal draws ("": its choice)
    pc::MachineOptions machine;      // --fps, --key-after
    bool force = false;              // --force: a video may replace an existing file
    int scale_x = 0, scale_y = 0;    // --scale AxB: video pixels a screen pixel; 0: as
                                     // the video format has it
    unsigned encoders = 0; // --frames: threads writing the files; 0: one a hardware thread
    struct Window {
        int width = 0, height = 0;                      // --window WxH; 0: the default size
        int scale = 0;                                  // --scale N: N times 320x240; 0: not given
        bool fullscreen = false;                        // --fullscreen
        IntegerScale integer_scale = IntegerScale::off; // --integer-scale [rows|both]
        bool square = false;                            // --aspect square
        bool pace_display = false;                      // --pace display
        bool vsync = true;                              // --vsync off
        std::string renderer;                           // --renderer NAME; "": chosen by cost
        bool hold = false; // --hold: the closing text shown until the viewer is done
    } window;
};

} // namespace hosts
