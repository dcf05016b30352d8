// A window of another program's as the window host's own: checked on a connection of our own
// before the show begins, and watched for its size and exposures, which SDL does not ask the
// server for on a window it did not make.
#include "intro/hosts/window/foreign_window.h"
#include "intro/hosts/window/options.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#undef Status // Xlib's macro, which would rename pc::Status

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace hosts {
namespace {

constexpr const char* saver_variable = "XSCREENSAVER_WINDOW";

std::string hex(unsigned long id) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

} // namespace

pc::Status find_foreign_window(unsigned long given, unsigned long& id) {
    const char* variable = std::getenv(saver_variable);
    if (given == 0 && variable != nullptr) {
        auto named = parse_window_id(variable);
        if (!named)
            return pc::failed(std::string(saver_variable) + " is '" + variable +
                              "', not a window id (such as 0x1a00004)");
        given = *named;
    }
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return pc::failed("a screensaver's window is on an X display, and DISPLAY is not set");
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(name));
    if (display == nullptr)
        return pc::failed("cannot open the display '" + std::string(name) + "'");
    id = given != 0 ? given : DefaultRootWindow(display.get());
    XWindowAttributes a{};
    if (XGetWindowAttributes(display.get(), id, &a) == 0)
        return pc::failed("there is no window " + hex(id) + " on the display '" +
                          DisplayString(display.get()) + "' to draw on");
    if (a.c_class != InputOutput)
        return pc::failed("window " + hex(id) + " takes no drawing (it is input only)");
    if (a.depth < 24)
        return pc::failed("window " + hex(id) + " has " + std::to_string(a.depth) +
                          "-bit colour; the show draws on 24-bit or deeper");
    return {};
}

pc::Status adopt_foreign_window(unsigned long id, SDL_Window*& window) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): SDL takes an X window's id as a pointer
    window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(id));
    if (window == nullptr)
        return pc::failed("cannot draw on window " + hex(id) + ": " + SDL_GetError());
    // Its size and exposures, on SDL's connection, added to what SDL asked for there.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(info.info.x11.display, id, &a) != 0)
            XSelectInput(info.info.x11.display, id,
                         a.your_event_mask | StructureNotifyMask | ExposureMask);
    }
    return {};
}

} // namespace hosts
