// One presented frame, as the machine hands it to a host.
#pragma once

#include "intro/pc/vga.h"

#include <cstdint>

namespace pc {

// One presented frame: the colour indices of video memory and the colours the DAC gave them.
struct Frame {
    int width = screen_width;
    int height = screen_height;
    // width x height colour indices, row-major from the top left. Valid only until show()
    // returns: a host that keeps the frame copies it.
    const std::uint8_t* pixels = nullptr;
    Palette palette{};     // what each index looks like, 8 bits a component
    long number = 0;       // 1 for the first presentation
    double time = 0.0;     // seconds since start-up, on the machine's clock
    long long refresh = 0; // the monitor refresh that first shows it, 0 for the one at start-up
};

} // namespace pc
