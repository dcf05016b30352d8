// The table of hosts and the command line made from it and from the table of other options.
#include "intro/hosts/command_line.h"

#include "intro/hosts/frames/frames.h"
#include "intro/hosts/host_table.h"
#include "intro/hosts/recorder/recorder.h"
#include "intro/hosts/terminal/cells.h"
#include "intro/hosts/terminal/terminal.h"
#include "intro/hosts/window/window.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace hosts {

namespace {

std::string set_window_size(Settings& settings, std::string_view value);

// The hosts. A new one is a file of its own with an opener, and a row here.
constexpr HostEntry host_rows[] = {
    {"window", "--window", "WxH",
     "play in a window (the default when there is a display); WxH\n"
     "pixels inside if given (default 960x720, less on a small screen)",
     true, open_window, set_window_size},
    {"terminal", "--terminal", nullptr,
     "play in the terminal, in colour (the default when there is no display\n"
     "and standard output is a terminal)",
     true, open_terminal},
    {"frames", "--frames", "DIR",
     "no window: write frame-00001.png, ... into DIR (made if missing;\n"
     "it must hold no frames already)",
     false, open_frames},
    {"video", "--video", "FILE",
     "no window: write the show as one video file, by its ending:\n"
     ".mkv lossless (FFV1), .mov lossless with exact timestamps,\n"
     ".mp4 H.264 for sharing (1600x1200)",
     false, open_video},
};

// An option that is not a host: what it takes, its help, and what it does with its value.
// `apply` answers "" or what is wrong with the value, as "expected ...".
struct OptionEntry {
    const char* option;
    const char* value; // null when it takes none
    const char* help;
    std::string (*apply)(Settings& settings, std::string_view value);
    const char* only_with = nullptr;  // the host option it belongs to, if any
    const char* not_with = nullptr;   // a host option it has no effect on, if any
    const char* short_form = nullptr; // "-h" for "--help"
};

constexpr const char* video_scale_expected =
    "expected 'native' or AxB, whole numbers from 1 to 8 (5x6)";

std::optional<double> parse_rate(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0)
        return std::nullopt;
    if (v > 0 && !std::isfinite(1.0 / v)) return std::nullopt; // no frame period to wait
    return v;
}

std::optional<long> parse_count(std::string_view s) {
    long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}

std::string set_fps(Settings& settings, std::string_view value) {
    auto v = parse_rate(value);
    if (!v) return "expected a number of frames a second, 0 or more";
    settings.machine.fps = *v;
    return {};
}

std::string set_key_after(Settings& settings, std::string_view value) {
    auto v = parse_count(value);
    if (!v) return "expected a frame count, 0 or more";
    settings.machine.key_after = *v;
    return {};
}

std::string set_draw(Settings& settings, std::string_view value) {
    if (!cells::drawing_named(value)) return "expected half, sextant, sixel or kitty";
    settings.draw = std::string(value);
    return {};
}

// "AxB" with whole numbers from 1 to 8 (2560x1600 at most), or "native" for 1x1: a video's
// scale. A whole number N alone is the window's: N times 320x240.
std::string set_scale(Settings& settings, std::string_view value) {
    constexpr int largest = 8;
    if (value.find_first_not_of("0123456789") == std::string_view::npos) {
        auto n = parse_count(value);
        if (!n || *n < 1 || *n > largest)
            return "expected N from 1 to 8 for the window, or AxB with --video";
        settings.window.scale = static_cast<int>(*n);
        return {};
    }
    if (value == "native") value = "1x1";
    const std::size_t x = value.find('x');
    auto across = parse_count(value.substr(0, x));
    auto down = x == std::string_view::npos ? std::nullopt : parse_count(value.substr(x + 1));
    if (!across || !down || *across < 1 || *down < 1 || *across > largest || *down > largest)
        return video_scale_expected;
    settings.scale_x = static_cast<int>(*across);
    settings.scale_y = static_cast<int>(*down);
    return {};
}

// "WxH", each from the window's smallest (160x120) to 16384.
std::string set_window_size(Settings& settings, std::string_view value) {
    const std::size_t x = value.find('x');
    auto w = parse_count(value.substr(0, x));
    auto h = x == std::string_view::npos ? std::nullopt : parse_count(value.substr(x + 1));
    if (!w || !h || *w < 160 || *h < 120 || *w > 16384 || *h > 16384)
        return "expected WxH, from 160x120 to 16384x16384 (1280x960)";
    settings.window.width = static_cast<int>(*w);
    settings.window.height = static_cast<int>(*h);
    return {};
}

std::string set_fullscreen(Settings& settings, std::string_view /*value*/) {
    settings.window.fullscreen = true;
    return {};
}

std::string set_integer_scale(Settings& settings, std::string_view /*value*/) {
    settings.window.integer_scale = true;
    return {};
}

std::string set_aspect(Settings& settings, std::string_view value) {
    if (value != "4:3" && value != "square") return "expected 4:3 or square";
    settings.window.square = value == "square";
    return {};
}

std::string set_pace(Settings& settings, std::string_view value) {
    if (value != "show" && value != "display") return "expected show or display";
    settings.window.pace_display = value == "display";
    return {};
}

std::string set_vsync(Settings& settings, std::string_view value) {
    if (value != "on" && value != "off") return "expected on or off";
    settings.window.vsync = value == "on";
    return {};
}

std::string set_renderer(Settings& settings, std::string_view value) {
    if (value.empty()) return "expected a renderer's name (software, opengl, ...)";
    settings.window.renderer = std::string(value);
    return {};
}

std::string set_force(Settings& settings, std::string_view /*value*/) {
    settings.force = true;
    return {};
}

constexpr OptionEntry options[] = {
    {"--fps", "N",
     "present N frames a second (default 70.086, the VGA's refresh rate;\n"
     "0: as fast as they are drawn); with --video, the times the frames\n"
     "are stamped with",
     set_fps, nullptr, "--frames"},
    {"--key-after", "N", "press a key right after the N-th frame (0: before the first one)",
     set_key_after},
    {"--draw", "HOW",
     "in the terminal, draw with half blocks (half, the default), sextants\n"
     "(sextant, the default where the terminal is known to have them), or\n"
     "pixels: sixel or kitty graphics (where the terminal shows them)",
     set_draw},
    {"--scale", "AxB|N",
     "with --video: video pixels for each screen pixel, across x down,\n"
     "whole numbers (default 1x1 for .mkv and .mov, 5x6 for .mp4);\n"
     "players show 4:3. In the window: N times 320x240 (1 to 8)",
     set_scale},
    {"--fullscreen", nullptr, "start the window full screen", set_fullscreen, "--window"},
    {"--integer-scale", nullptr,
     "in the window, whole multiples of each pixel, the nearest to its\n"
     "5:6 shape that fit (5x6 is exact), on black",
     set_integer_scale, "--window"},
    {"--aspect", "HOW", "in the window, 4:3 (the default) or square pixels (then 8:5)", set_aspect,
     "--window"},
    {"--pace", "WHOSE",
     "show: the show's own 70.086 Hz, each refresh of the screen showing\n"
     "the newest frame (the default); display: every frame once, one a\n"
     "refresh, smooth on any screen, but the show then runs at the\n"
     "screen's rate (13.3 s at 60 Hz)",
     set_pace, "--window"},
    {"--vsync", "on|off", "off: each frame presented at once, unsynchronised (default on)",
     set_vsync, "--window"},
    {"--renderer", "NAME",
     "how the window draws: software (the CPU) or one of SDL's\n"
     "(opengl, opengles2, ...); by default a graphics card, else software",
     set_renderer, "--window"},
    {"--force", nullptr,
     "let --video replace an existing file; a link is replaced itself,\n"
     "not the file it leads to",
     set_force, "--video"},
    {"--help", nullptr, "show this help and exit", nullptr, nullptr, nullptr, "-h"},
    {"--version", nullptr, "show the name and version and exit", nullptr, nullptr, nullptr, "-V"},
};

constexpr int help_column = 19; // where the help lines start

void append_help_row(std::string& out, const char* option, const char* value, const char* help) {
    std::string left = std::string("  ") + option + (value ? std::string(" ") + value : "");
    left.resize(std::max<std::size_t>(left.size() + 1, help_column), ' ');
    out += left;
    for (const char* c = help; *c != '\0'; ++c) {
        out += *c;
        if (*c == '\n') out.append(help_column, ' ');
    }
    out += '\n';
}

std::string usage_text() {
    std::string out = "Usage: intro [OPTION]...\n"
                      "Plays the intro in a window, or writes it out as the host options say.\n"
                      "\n"
                      "Where the show goes (one of):\n";
    for (const HostEntry& h : host_rows)
        append_help_row(out, h.option,
                        h.apply ? ("[" + std::string(h.value) + "]").c_str() : h.value, h.help);
    out += "\nOptions:\n";
    for (const OptionEntry& o : options) {
        const std::string option =
            o.short_form ? std::string(o.short_form) + ", " + o.option : std::string(o.option);
        append_help_row(out, option.c_str(), o.value, o.help);
    }
    out += "\nAny key ends the show early. In the window, Alt+Enter or F11 toggles full screen,\n"
           "F12 or Print Screen saves the frame shown as screenshot-0001.png, ... in the\n"
           "current directory (none of them is a key of the PC); in the terminal, Ctrl-C ends\n"
           "the show at once.\n";
    return out;
}

int usage_error(const std::string& what) {
    std::fprintf(stderr, "intro: %s\nTry 'intro --help' for more information.\n", what.c_str());
    return 2;
}

template <class Entry> const Entry* find(std::span<const Entry> table, std::string_view option) {
    for (const Entry& e : table)
        if (option == e.option) return &e;
    return nullptr;
}

} // namespace

int close_standard_output(int status) {
    const bool failed_before = std::ferror(stdout) != 0;
    if (std::fclose(stdout) == 0 && !failed_before) return status;
    std::fprintf(stderr, "intro: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
}

std::span<const HostEntry> host_table() {
    return host_rows;
}

const HostEntry* find_host(std::string_view name) {
    for (const HostEntry& h : host_rows)
        if (name == h.name) return &h;
    return nullptr;
}

std::variant<Settings, int> parse_command_line(int argc, char** argv) {
    Settings settings;
    std::vector<const OptionEntry*> bound;  // the options given that belong to a host
    const OptionEntry* no_effect = nullptr; // the first option given that some host ignores
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // The program takes no operands, so whatever follows "--" is one too many.
        if (arg == "--") {
            if (i + 1 < argc)
                return usage_error("unexpected argument '" + std::string(argv[i + 1]) +
                                   "' after '--'");
            break;
        }
        for (const OptionEntry& o : options)
            if (o.short_form != nullptr && arg == o.short_form) arg = o.option;
        std::optional<std::string_view> value;
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        const HostEntry* host = find<HostEntry>(host_rows, arg);
        const OptionEntry* option = host ? nullptr : find<OptionEntry>(options, arg);
        if (host == nullptr && option == nullptr) {
            if (arg.starts_with("-"))
                return usage_error("unknown option '" + std::string(argv[i]) + "'");
            return usage_error("unexpected argument '" + std::string(arg) + "'");
        }
        const std::string name(arg);
        const bool takes_value = (host ? host->value : option->value) != nullptr;
        const bool value_optional = host != nullptr && host->apply != nullptr;
        if (!takes_value && value) return usage_error("option '" + name + "' takes no value");
        if (takes_value && !value && value_optional && i + 1 < argc && argv[i + 1][0] != '-')
            value = argv[++i]; // the program takes no operands, so a word after it is its value
        if (takes_value && !value && !value_optional) {
            if (i + 1 >= argc) return usage_error("option '" + name + "' needs a value");
            value = argv[++i];
        }
        if (value_optional && value) {
            if (std::string wrong = host->apply(settings, *value); !wrong.empty()) {
                std::string message = "invalid value '";
                message.append(*value).append("' for '").append(name).append("': ").append(wrong);
                return usage_error(message);
            }
        }
        if (host != nullptr) {
            if (settings.host != nullptr && settings.host != host)
                return usage_error("options '" + std::string(settings.host->option) + "' and '" +
                                   name + "' pick different hosts; choose one");
            if (host->value != nullptr && !value_optional && value->empty())
                return usage_error(
                    "option '" + name + "' needs a " +
                    (std::string_view(host->value) == "DIR" ? "directory" : "file name"));
            settings.host = host;
            if (!value_optional) settings.target = value ? std::string(*value) : std::string();
            continue;
        }
        if (option->apply == nullptr) { // --help, --version
            std::fputs(name == "--help" ? usage_text().c_str() : "VELMORAN " INTRO_VERSION "\n",
                       stdout);
            return 0;
        }
        if (std::string wrong = option->apply(settings, value.value_or("")); !wrong.empty()) {
            std::string message = "invalid value '";
            message.append(value.value_or(""))
                .append("' for '")
                .append(name)
                .append("': ")
                .append(wrong);
            return usage_error(message);
        }
        if (option->only_with != nullptr) bound.push_back(option);
        if (option->not_with != nullptr && no_effect == nullptr) no_effect = option;
    }
    if (no_effect != nullptr && settings.host != nullptr &&
        settings.host->option == std::string_view(no_effect->not_with))
        return usage_error("option '" + std::string(no_effect->option) + "' has no effect with '" +
                           no_effect->not_with + "', which writes every frame as it is drawn");
    // The window's options also go with the default hosts, which try the window first.
    const std::string_view picked = settings.host ? settings.host->option : "--window";
    for (const OptionEntry* o : bound)
        if (picked != o->only_with)
            return usage_error("option '" + std::string(o->option) + "' goes with '" +
                               o->only_with + "'");
    if (settings.scale_x != 0 && picked != "--video")
        return usage_error("option '--scale' goes with '--video' as AxB (the window's is N)");
    if (settings.window.scale != 0 && picked == "--video")
        return usage_error("invalid value '" + std::to_string(settings.window.scale) +
                           "' for '--scale': " + video_scale_expected);
    if (settings.window.scale != 0 && picked != "--window")
        return usage_error("option '--scale' goes with '--window' as N");
    if (settings.window.scale != 0 && settings.window.width != 0)
        return usage_error("options '--window WxH' and '--scale N' both set the window's size; "
                           "choose one");
    return settings;
}

} // namespace hosts
