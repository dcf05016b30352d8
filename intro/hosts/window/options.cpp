// The window's options: what each says in --help and what it sets.
#include "intro/hosts/window/options.h"

#include <charconv>
#include <cstdlib>

namespace hosts {
namespace {

// "WxH", each from the window's smallest (160x120) to 16384.
pc::Status set_size(WindowSettings& s, std::string_view value) {
    // parse_pair takes one lower bound for both numbers, so it gets the height's 120, and the
    // width's own minimum of 160 is tested separately: 140x200 is refused by that second test.
    auto size = parse_pair(value, 120, 16384);
    if (!size || size->a < 160)
        return pc::failed("expected WxH, such as 1280x960, from 160x120 to 16384x16384");
    s.width = static_cast<int>(size->a);
    s.height = static_cast<int>(size->b);
    return {};
}

pc::Status set_scale(WindowSettings& s, std::string_view value) {
    auto n = parse_count(value);
    // Zero must stay refused here, because together() reads a scale other than 0 as a sign that
    // the option was given.
    if (!n || *n < 1 || *n > 8) return pc::failed("expected N from 1 to 8");
    s.scale = static_cast<int>(*n);
    return {};
}

pc::Status set_fullscreen(WindowSettings& s, std::string_view /*value*/) {
    s.fullscreen = true;
    return {};
}

pc::Status set_integer_scale(WindowSettings& s, std::string_view value) {
    if (value != "" && value != "rows" && value != "both")
        return pc::failed("expected rows or both");
    // Once the check above has passed, everything that is not both becomes rows, the default named
    // in the help.
    s.integer_scale = value == "both" ? IntegerScale::both : IntegerScale::rows;
    return {};
}

pc::Status set_hold(WindowSettings& s, std::string_view /*value*/) {
    s.hold = true;
    return {};
}

pc::Status set_lab(WindowSettings& s, std::string_view /*value*/) {
    s.lab = true;
    return {};
}

pc::Status set_aspect(WindowSettings& s, std::string_view value) {
    if (value != "4:3" && value != "square") return pc::failed("expected 4:3 or square");
    // Assigned for either word, so a call with 4:3 clears a square set by an earlier call;
    // set_pace and set_vsync work the same way.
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
    // Only an empty name is refused here; whether a renderer of that name exists is not checked at
    // this point.
    if (value.empty()) return pc::failed("expected a renderer's name (software, opengl, ...)");
    s.renderer = std::string(value);
    return {};
}

// Leaves window_id as it is. find_foreign_window takes an id of 0 as none given and then tries
// XSCREENSAVER_WINDOW before the root window.
pc::Status set_root(WindowSettings& s, std::string_view /*value*/) {
    s.saver = true;
    return {};
}

pc::Status set_window_id(WindowSettings& s, std::string_view value) {
    auto id = parse_window_id(value);
    if (!id) return pc::failed("expected an X window's id, such as 0x1a00004");
    // Sets the same flag as --root, so together() applies the saver's restrictions to both
    // options. The flag and the id are set only after the text has parsed, so a bad id changes
    // nothing.
    s.saver = true;
    s.window_id = *id;
    return {};
}

// Conflicts between options are checked here because each setter looks only at its own value. A
// nonzero scale or width means that option was given, and the first conflict found is the one
// reported.
pc::Status together(const WindowSettings& s) {
    if (s.scale != 0 && s.width != 0)
        return pc::failed("options '--window WxH' and '--window-scale N' both set the window's "
                          "size; choose one");
    if (s.saver && (s.scale != 0 || s.width != 0 || s.fullscreen))
        return pc::failed("options '--root' and '--window-id' draw on a window of the size it "
                          "has; '--window WxH', '--window-scale' and '--fullscreen' go without "
                          "them");
    if (s.saver && s.lab)
        return pc::failed("option '--lab' takes keys and the mouse, which a screensaver leaves "
                          "to the saver; it goes without '--root' and '--window-id'");
    return {};
}

// Rows are filled by position, with nullptr where an option takes no value. The limits and
// defaults in the help are plain text: changing the 8 in set_scale, for example, means changing it
// here too.
constexpr Option<WindowSettings> options[] = {
    {"--window-scale", "N",
     "the window N times 320x240 (1 to 8); where that is larger than the\n"
     "screen, the largest N that fits, and a line on stderr says so",
     set_scale},
    {"--fullscreen", nullptr, "start the window full screen (the desktop's size)", set_fullscreen},
    {"--integer-scale", "HOW",
     "in the window, on black: rows (the default) every row a whole\n"
     "number of pixels high, the picture still 4:3 (800x600 in 960x720);\n"
     "both: each pixel whole across and down, the nearest to its 5:6\n"
     "shape that fits (5x6 is exact, at 1600x1200)",
     set_integer_scale, true},
    {"--aspect", "HOW", "in the window, 4:3 (the default) or square pixels (then 8:5)", set_aspect},
    {"--pace", "WHOSE",
     "show: the show's own 70.086 Hz, each refresh of the screen showing\n"
     "the newest frame (the default); display: every frame once, one a\n"
     "refresh, smooth on any screen, but the show then runs at the\n"
     "screen's rate (13.3 s at 60 Hz)",
     set_pace},
    {"--vsync", "on|off", "off: each frame presented at once, unsynchronised (default on)",
     set_vsync},
    {"--hold", nullptr,
     "after the show, the window shows the closing text as the PC's 80x25\n"
     "text screen does (grey on black), until a key, a click or closing\n"
     "it, or R plays the show again; the text still goes to standard\n"
     "output (the desktop entry passes it, since nobody sees its standard\n"
     "output)",
     set_hold},
    {"--lab", nullptr,
     "open the show paused at its first frame (or at --at) to step, seek\n"
     "and look inside each frame; H in the window lists the keys",
     set_lab},
    {"--renderer", "NAME",
     "how the window draws: software (the CPU) or one of SDL's\n"
     "(opengl, opengles2, ...); by default a graphics card, else software",
     set_renderer},
    {"--root", nullptr,
     "as a screensaver: on the window XSCREENSAVER_WINDOW names, else on\n"
     "the root window, the show again and again at 4:3 in the middle,\n"
     "keys and the mouse left to the saver; SIGTERM ends it at once,\n"
     "with status 0 and no closing text",
     set_root, false, true, "-root"},
    {"--window-id", "ID", "the same on the X window ID (0x1a00004, or decimal)", set_window_id,
     false, true, "-window-id"},
};

// Named, not empty.
bool named(const char* variable) {
    const char* value = std::getenv(variable);
    // The null test has to come first, since getenv returns null for an unset variable. A variable
    // set to nothing counts as unset.
    return value != nullptr && *value != '\0';
}

} // namespace

std::optional<unsigned long> parse_window_id(std::string_view text) {
    constexpr unsigned long largest = 0x1FFFFFFF; // X resource ids have 29 bits
    int base = 10;
    // from_chars does not accept a 0x prefix even in base 16, so it is cut off first: 0x1a00004 is
    // read as 1a00004 in base 16, which is 27262980. Without the prefix the same digits are
    // refused, as decimal parsing stops at the a.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned long id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    // The whole text must be used up, so 12x fails on its end pointer, and a bare 0x fails because
    // nothing is left after the prefix. Zero is refused because find_foreign_window reads it as no
    // id given; 0x20000000 parses but is one past the largest.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || id == 0 ||
        id > largest)
        return std::nullopt;
    return id;
}

// Looks only at the environment and opens no connection, so a true result does not promise that a
// window can be opened. SDL_VIDEODRIVER is enough by itself, just as open_window asks for no
// display when it is set.
bool display_named() {
    return named("SDL_VIDEODRIVER") || named("DISPLAY") || named("WAYLAND_DISPLAY");
}

// Also filled by position, so the entries must keep the order of HostRow's fields. set_size
// handles the value of --window itself, while the table above covers the other options.
const HostRow<WindowSettings> window_row = {
    "window",
    "--window",
    "WxH",
    true,
    "play in a window, never falling back to the terminal (without it, a\n"
    "window is the default where there is a display); WxH pixels inside\n"
    "if given (default 960x720, less on a small screen)",
    true,
    nullptr,
    set_size,
    "In the window",
    options,
    together,
    display_named,
    {"window", &velmoran_host_window},
};

} // namespace hosts
