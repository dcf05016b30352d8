// SDL's own messages as the program's lines, for the modules that use SDL (the window, the
// music): its warnings and errors, which it would print in its own form, and not its notes.
// A header alone, so that only what includes it sees SDL.
#pragma once

#include "intro/pc/message.h"

#include <SDL.h>

#include <string>
#include <string_view>

namespace component {

inline void sdl_says(void* /*userdata*/, int /*category*/, SDL_LogPriority priority,
                     const char* message) {
    if (priority < SDL_LOG_PRIORITY_WARN || message == nullptr) return;
    std::string_view text(message);
    const auto first = text.find_first_not_of(" \n");
    if (first == std::string_view::npos) return;
    text = text.substr(first, text.find_last_not_of(" \n") + 1 - first);
    pc::report("SDL: " + std::string(text));
}

// Before SDL is first used.
inline void route_sdl_messages() {
    SDL_LogSetOutputFunction(sdl_says, nullptr);
}

} // namespace component
