// The window's options: what each says in --help and what it sets.
#include "intro/hosts/window/options.h"

#include "intro/hosts/window/foreign_window.h"
#include "intro/hosts/window/window.h"

namespace hosts {
namespace {

// "WxH", each from the window's smallest (160x120) to 16384.
pc::Status set_size(WindowSettings& s, std::string_view value) {
    auto size = parse_pair(value, 120, 16384);
    if (!size || size->a < 160)
        return pc::failed("expected WxH, from 160x120 to 16384x16384 (1280x960)");
    s.width = static_cast<int>(size->a);
    s.height = static_cast<int>(size->b);
    return {};
}

pc::Status set_scale(WindowSettings& s, std::string_view value) {
    auto n = parse_count(value);
    if (!n || *n < 1 || *n > 8) return pc::failed("expected N from 1 to 8");
    s.scale = static_cast<int>(*n);
    return {};
}

pc::Status set_fullscreen(WindowSettings& s, std::string_view /*value*/) {
    s.fullscreen = true;
    return {};
}

pc::Status set_integer_scale(WindowSettings& s, std::string_view /*value*/) {
    s.integer_scale = true;
    return {};
}

pc::Status set_aspect(WindowSettings& s, std::string_view value) {
    if (value != "4:3" && value != "square") return pc::failed("expected 4:3 or square");
    s.square = value == "square";
    return {};
}

pc::Status set_pace(WindowSettings& s, std::string_view value) {
    if (value != "show" && value != "display") return pc::failed("expected show or display");
    s.pace_display = value == "display";
    return {};
}

pc::Status set_vsync(WindowSettings& s, std::string_view value) {
    if (value != "on" && value != "off") return pc::failed("expected on or off");
    s.vsync = value == "on";
    return {};
}

pc::Status set_renderer(WindowSettings& s, std::string_view value) {
    if (value.empty()) return pc::failed("expected a renderer's name (software, opengl, ...)");
    s.renderer = std::string(value);
    return {};
}

pc::Status set_root(WindowSettings& s, std::string_view /*value*/) {
    s.saver = true;
    return {};
}

pc::Status set_window_id(WindowSettings& s, std::string_view value) {
    auto id = parse_window_id(value);
    if (!id) return pc::failed("expected an X window's id, such as 0x1a00004");
    s.saver = true;
    s.window_id = *id;
    return {};
}

pc::Status together(const WindowSettings& s) {
    if (s.scale != 0 && s.width != 0)
        return pc::failed("options '--window WxH' and '--window-scale N' both set the window's "
                          "size; choose one");
    if (s.saver && (s.scale != 0 || s.width != 0 || s.fullscreen))
        return pc::failed("options '--root' and '--window-id' draw on a window of the size it "
                          "has; '--window WxH', '--window-scale' and '--fullscreen' go without "
                          "them");
    return {};
}

constexpr Option<WindowSettings> options[] = {
    {"--window-scale", "N", "the window N times 320x240 (1 to 8)", set_scale},
    {"--fullscreen", nullptr, "start the window full screen (the desktop's size)", set_fullscreen},
    {"--integer-scale", nullptr,
     "in the window, whole multiples of each pixel, the nearest to its\n"
     "5:6 shape that fit (5x6 is exact), on black",
     set_integer_scale},
    {"--aspect", "HOW", "in the window, 4:3 (the default) or square pixels (then 8:5)", set_aspect},
    {"--pace", "WHOSE",
     "show: the show's own 70.086 Hz, each refresh of the screen showing\n"
     "the newest frame (the default); display: every frame once, one a\n"
     "refresh, smooth on any screen, but the show then runs at the\n"
     "screen's rate (13.3 s at 60 Hz)",
     set_pace},
    {"--vsync", "on|off", "off: each frame presented at once, unsynchronised (default on)",
     set_vsync},
    {"--renderer", "NAME",
     "how the window draws: software (the CPU) or one of SDL's\n"
     "(opengl, opengles2, ...); by default a graphics card, else software",
     set_renderer},
    {"--root", nullptr,
     "as a screensaver: on the window XSCREENSAVER_WINDOW names, else on\n"
     "the root window, the show again and again at 4:3 in the middle,\n"
     "keys and the mouse left to the saver; SIGTERM ends it at once,\n"
     "with status 0 and no closing text",
     set_root, "-root", true},
    {"--window-id", "ID", "the same on the X window ID (0x1a00004, or decimal)", set_window_id,
     "-window-id", true},
};

} // namespace

const HostRow<WindowSettings> window_row = {
    "window",
    "--window",
    "WxH",
    true,
    "play in a window, never falling back to the terminal (without it, a\n"
    "window is the default where there is a display); WxH pixels inside\n"
    "if given (default 960x720, less on a small screen)",
    true,
    open_window,
    set_size,
    "In the window",
    options,
    together,
};

} // namespace hosts
