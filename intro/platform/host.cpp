// Command-line parsing and the choice of host.
#include "intro/platform/host.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

constexpr const char* usage_text =
    "Usage: intro [OPTION]...\n"
    "Plays the intro in a window; with --frames, writes every frame as a picture instead.\n"
    "\n"
    "  --frames DIR     no window: write frame-00001.png, ... into DIR (made if missing;\n"
    "                   it must hold no frames already)\n"
    "  --fps N          present N frames a second (default 70.086, the VGA's refresh rate;\n"
    "                   0: as fast as they are drawn)\n"
    "  --key-after N    press a key right after the N-th frame (0: before the first one)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Any key ends the show early. In the window, Alt+Enter or F11 toggles full screen.\n";

// Returns 2 so that parse_command_line() can report a problem and end with its exit status in one
// return statement.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "intro: %s\nTry 'intro --help' for more information.\n", what.c_str());
    return 2;
}

// The whole text must be a number: in "30x" parsing stops at the x, so end falls short and the
// value is refused. The finite test is needed because from_chars accepts "inf" and "nan".
std::optional<double> parse_rate(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0)
        return std::nullopt;
    // A rate as tiny as 1e-310 is finite itself, but its reciprocal overflows to infinity. Zero
    // skips this test and is accepted.
    if (v > 0 && !std::isfinite(1.0 / v)) return std::nullopt; // no frame period to wait
    return v;
}

// "12.5" is refused because parsing stops at the point, and a number too large for a long because
// ec reports it out of range.
std::optional<long> parse_count(std::string_view s) {
    long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}

} // namespace

// Arguments are handled left to right and the first one that settles the outcome returns at once,
// so "--help --bogus" prints the help and answers 0. When an option is repeated, the last value
// wins.
std::variant<Options, int> parse_command_line(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool has_value = false;
        // Splits at the first equals sign, so "--frames=a=b" gives the value "a=b". has_value
        // tells an empty value, as in "--frames=", from none at all.
        if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_value = true;
        }
        // Advances the loop's own i, so the value is not read again as an argument. A following
        // word is taken even if it starts with a dash: "--fps -1" is refused by parse_rate(), not
        // as an unknown option.
        auto take_value = [&]() -> bool {
            if (has_value) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "--version") {
            if (has_value) return usage_error("option '" + std::string(arg) + "' takes no value");
            std::fputs(arg == "--help" ? usage_text : "intro 1.0.0\n", stdout);
            return 0;
        }
        if (arg == "--frames" || arg == "--fps" || arg == "--key-after") {
            std::string name(arg);
            if (!take_value()) return usage_error("option '" + name + "' needs a value");
            if (arg == "--frames") {
                // An empty string would still fill the optional, and Host::open() would choose the
                // frames backend with no path.
                if (value.empty()) return usage_error("option '--frames' needs a directory");
                options.frames_dir = std::string(value);
            } else if (arg == "--fps") {
                auto v = parse_rate(value);
                if (!v)
                    return usage_error("invalid value '" + std::string(value) +
                                       "' for '--fps': expected a number of frames a second, "
                                       "0 or more");
                options.machine.fps = *v;
            } else {
                auto v = parse_count(value);
                if (!v)
                    return usage_error("invalid value '" + std::string(value) +
                                       "' for '--key-after': expected a frame count, 0 or more");
                options.machine.key_after = *v;
            }
            continue;
        }
        if (arg.starts_with("-"))
            return usage_error("unknown option '" + std::string(argv[i]) + "'");
        return usage_error("unexpected argument '" + std::string(arg) + "'");
    }
    return options;
}

Host::Host(std::unique_ptr<Backend> backend, const MachineOptions& options)
    : machine_(std::move(backend), options), use_(machine_) {}

std::unique_ptr<Host> Host::open(const Options& options) {
    BackendOrError opened =
        options.frames_dir ? open_frames_backend(*options.frames_dir) : open_window_backend();
    if (const std::string* error = std::get_if<std::string>(&opened)) {
        std::fprintf(stderr, "intro: %s\n", error->c_str());
        return nullptr;
    }
    // From here a signal winds the show down in order; until now it just ended the process.
    install_stop_signals();
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Host>(
        new Host(std::move(std::get<std::unique_ptr<Backend>>(opened)), options.machine));
}

// Follows the shell convention for signals: SIGINT is 2, so Ctrl-C gives 130. Stop reasons not
// named here count as success.
int Host::exit_status() const {
    switch (machine_.stopped()) {
    case Stop::signal:
        return 128 + machine_.stop_signal();
    case Stop::output_error:
        return 1;
    default:
        return 0;
    }
}

} // namespace platform
