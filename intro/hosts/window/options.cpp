// The window's options: what each says in --help and what it sets.
#include "intro/hosts/window/options.h"

#include <charconv>
#include <cstdlib>

namespace hosts {
namespace {

// "WxH", each from the window's smallest (160x120) to 16384.
pc::Status set_size(WindowSettings& s, std::string_view value) {
    // One lower limit serves both numbers, so the pair is read with the height's 120 and the
    // width's 160 is tested apart: 150x130 passes the first test and is refused by the second.
    auto size = parse_pair(value, 120, 16384);
    if (!size || size->a < 160)
        return pc::failed("expected WxH, such as 1280x960, from 160x120 to 16384x16384");
    // Both are set or neither, so together() can tell from the width alone whether a size was
    // given.
    s.width = static_cast<int>(size->a);
    s.height = static_cast<int>(size->b);
    return {};
}

// A screensaver's window: the run goes on until SIGTERM, on the window named.
pc::Status set_window_id(Steering<WindowSettings>& s, std::string_view value) {
    auto id = parse_window_id(value);
    if (!id) return pc::failed("expected an X window's id, such as 0x1a00004");
    // Naming a window is enough to make the run a screensaver's; --root need not be given too.
    s.run.saver = true;
    // Never 0 here, since parse_window_id refuses it; 0 in the settings goes on meaning that no id
    // was given.
    s.host.window_id = *id;
    return {};
}

// The run's options write to the run's settings, and the window reads its own copies, made here.
// together() tests lab and saver on those copies, so it has to come after this.
void from_run(WindowSettings& s, const run::Settings& run) {
    s.hold = run.hold;
    s.lab = run.lab;
    s.saver = run.saver;
}

// Refuses options that contradict each other, which no row of the table can see by itself. A 0
// means not given; the first clash found is the one reported, and an empty status means there is
// none.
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

// The setter of a choice gets the value's place in `choices`, counted from 0, so the order of the
// words and the number tested have to change together. --vsync tests for 0, since "on" comes first
// there; the other choices test for 1.
constexpr Option<WindowSettings> options[] = {
    {.name = "--window-scale",
     .value = "N",
     .help = "the window N times 320x240 (1 to 8); where that is larger than the\n"
             "screen, the largest N that fits, and a line on stderr says so",
     .kind = Kind::whole,
     .expected = "N from 1 to 8",
     .least = 1,
     .most = 8,
     .whole = [](WindowSettings& s, long n) { s.scale = static_cast<int>(n); }},
    {.name = "--fullscreen",
     .help = "start the window full screen (the desktop's size)",
     .flag = &WindowSettings::fullscreen},
    {.name = "--integer-scale",
     .value = "HOW",
     .help = "in the window, on black: rows (the default) every row a whole\n"
             "number of pixels high, the picture still 4:3 (800x600 in 960x720);\n"
             "both: each pixel whole across and down, the nearest to its 5:6\n"
             "shape that fits (5x6 is exact, at 1600x1200)",
     .kind = Kind::choice,
     .value_optional = true,
     .expected = "rows or both",
     .choices = "rows|both",
     .choice =
         [](WindowSettings& s, int which) {
             // Place 1 is both and anything else gives rows; off is left for when the option is
             // not given at all.
             s.integer_scale = which == 1 ? IntegerScale::both : IntegerScale::rows;
         }},
    {.name = "--aspect",
     .value = "HOW",
     .help = "in the window, 4:3 (the default) or square pixels (then 8:5)",
     .kind = Kind::choice,
     .expected = "4:3 or square",
     .choices = "4:3|square",
     .choice = [](WindowSettings& s, int which) { s.square = which == 1; }},
    {.name = "--pace",
     .value = "WHOSE",
     .help = "show: the show's own 70.086 Hz, each refresh of the screen showing\n"
             "the newest frame (the default); display: every frame once, one a\n"
             "refresh, smooth on any screen, but the show then runs at the\n"
             "screen's rate (13.3 s at 60 Hz)",
     .kind = Kind::choice,
     .expected = "show or display",
     .choices = "show|display",
     .choice = [](WindowSettings& s, int which) { s.pace_display = which == 1; }},
    {.name = "--vsync",
     .value = "on|off",
     .help = "off: each frame presented at once, unsynchronised (default on)",
     .kind = Kind::choice,
     .expected = "on or off",
     .choices = "on|off",
     .choice = [](WindowSettings& s, int which) { s.vsync = which == 0; }},
    {.name = "--renderer",
     .value = "NAME",
     .help = "how the window draws: software (the CPU) or one of SDL's\n"
             "(opengl, opengles2, ...); by default a graphics card, else software",
     .kind = Kind::text,
     .expected = "a renderer's name (software, opengl, ...)",
     .text = &WindowSettings::renderer},
};

// How the run goes, said in the window's options: the run's settings take them.
const RunOption<WindowSettings> run_options[] = {
    {.row = {.name = "--hold",
             .help = "after the show, the window shows the closing text as the PC's 80x25\n"
                     "text screen does (grey on black), until a key, a click or closing\n"
                     "it, or R plays the show again; the text still goes to standard\n"
                     "output (the desktop entry passes it, since nobody sees its standard\n"
                     "output)",
             .parse =
                 [](Steering<WindowSettings>& s, std::string_view) {
                     s.run.hold = true;
                     return pc::Status{};
                 }},
     .before = "--renderer"},
    {.row = {.name = "--lab",
             .help = "open the show paused at its first frame (or at --at) to step, seek\n"
                     "and look inside each frame; H in the window lists the keys",
             .parse =
                 [](Steering<WindowSettings>& s, std::string_view) {
                     s.run.lab = true;
                     return pc::Status{};
                 }},
     .before = "--renderer"},
    {.row = {.name = "--root",
             .help = "as a screensaver: on the window XSCREENSAVER_WINDOW names, else on\n"
                     "the root window, the show again and again at 4:3 in the middle,\n"
                     "keys and the mouse left to the saver; SIGTERM ends it at once,\n"
                     "with status 0 and no closing text",
             .picks_host = true,
             .parse =
                 [](Steering<WindowSettings>& s, std::string_view) {
                     s.run.saver = true;
                     return pc::Status{};
                 },
             .short_form = "-root"}},
    {.row = {.name = "--window-id",
             .value = "ID",
             .help = "the same on the X window ID (0x1a00004, or decimal)",
             .kind = Kind::parsed,
             .picks_host = true,
             .parse = set_window_id,
             .short_form = "-window-id"}},
};

// Named, not empty.
bool named(const char* variable) {
    // getenv gives null for a variable that is not set; one set to nothing, as by DISPLAY= before
    // the command, counts as not set too.
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

// Reads the whole text as one number or refuses it: 0x1a00004 loses its prefix and is read in base
// 16, giving the same id as 27262980 in decimal.
std::optional<unsigned long> parse_window_id(std::string_view text) {
    constexpr unsigned long largest = 0x1FFFFFFF; // X resource ids have 29 bits
    int base = 10;
    // from_chars knows no 0x prefix: left in, 0x1a would be read as 0 and stop at the x.
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    unsigned long id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    // A lone 0x leaves the text empty, a number too large for the type sets ec, and 12ab stops at
    // the a, short of the end. A sign or a leading space is refused too, since from_chars skips
    // neither here. 0x20000000 is the first id past the limit.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || id == 0 ||
        id > largest)
        return std::nullopt;
    return id;
}

// One of the three is enough. Only the names are looked at and nothing is connected to, so a
// display named here may still fail to open.
bool display_named() {
    return named("SDL_VIDEODRIVER") || named("DISPLAY") || named("WAYLAND_DISPLAY");
}

// The extern declaration in options.h is what lets other files see this row, as a const at
// namespace scope is otherwise private to its file. velmoran_host_window is weak, so its address
// is null where the window's code is not linked into the program.
const HostRow<WindowSettings> window_row = {
    .name = "window",
    .pick = {.name = "--window",
             .value = "WxH",
             .help = "play in a window, never falling back to the terminal (without it, a\n"
                     "window is the default where there is a display); WxH pixels inside\n"
                     "if given (default 960x720, less on a small screen)",
             .kind = Kind::parsed,
             .value_optional = true,
             .parse = set_size},
    .by_default = true,
    .options_title = "In the window",
    .options = options,
    .run_options = run_options,
    .from_run = from_run,
    .check = together,
    .available = display_named,
    .music = Music::live,
    .module = {"window", &velmoran_host_window},
};

} // namespace hosts
