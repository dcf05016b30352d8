// What a host gathers from its viewer between two questions of the machine.
#pragma once

namespace pc {

// What the host noticed since it was last asked.
struct Input {
    int keys = 0;       // keystrokes a PC keyboard would have buffered
    bool quit = false;  // the viewer closed the display
    int signal = 0;     // the viewer asked to stop as this signal does (Ctrl+C in a window: SIGINT)
    int mutes = 0;      // presses of the key that mutes the music, with a soundtrack
    bool again = false; // at the closing text, the viewer asked for the show again (R)
};

} // namespace pc
