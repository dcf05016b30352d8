// The hosts the program can play on, the command line that picks one, and the session that
// runs the show on it. Adding a host is one file in this folder and one row in hosts.cpp.
#pragma once

#include "intro/pc/machine.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace hosts {

// What the command line asked for. A host reads the fields it has a use for.
struct Settings {
    const struct HostEntry* host = nullptr; // picked by its option; null: the default hosts
    std::string target;                     // the host option's value (--frames DIR)
    std::string draw;                       // --draw: how the terminal draws ("": its choice)
    pc::MachineOptions machine;             // --fps, --key-after
    bool force = false;                     // --force: a video may replace an existing file
    int scale_x = 0, scale_y = 0;           // --scale AxB: video pixels a screen pixel; 0: as
                                            // the video format has it
    unsigned encoders = 0; // --frames: threads writing the files; 0: one a hardware thread
    struct Window {
        int width = 0, height = 0;  // --window WxH; 0: the default size
        int scale = 0;              // --scale N: N times 320x240; 0: not given
        bool fullscreen = false;    // --fullscreen
        bool integer_scale = false; // --integer-scale
        bool square = false;        // --aspect square
        bool pace_display = false;  // --pace display
        bool vsync = true;          // --vsync off
        std::string renderer;       // --renderer NAME; "": chosen by cost
    } window;
};

// Opens a host for a run, or fails with one line naming what is missing or wrong.
using Opener = pc::Status (*)(const Settings& settings, std::unique_ptr<pc::Host>& host);

// One row of the table of hosts.
struct HostEntry {
    const char* name;   // in messages: "window"
    const char* option; // the option that picks it: "--frames"
    const char* value;  // what the option takes ("DIR"), or null when it takes nothing
    const char* help;   // its line in --help, after the option
    bool by_default;    // tried, in table order, when no host option is given
    Opener open;
    // For a host option with a value it may go without ("--window" or "--window WxH"): what it
    // does with one, as OptionEntry::apply.
    std::string (*apply)(Settings& settings, std::string_view value) = nullptr;
};

// Every host, in the order --help lists them.
std::span<const HostEntry> host_table();

// The row of the host called `name`, or null.
const HostEntry* find_host(std::string_view name);

// The browser build's one host, the page's canvas (web.cpp). It has no row in the table: the
// browser build has no command line, and intro/web_main.cpp opens it directly.
std::unique_ptr<pc::Host> make_page();

// The settings, or the exit status to end with (0 after --help or --version, 2 after a usage
// error, which has been reported in one line with a hint).
std::variant<Settings, int> parse_command_line(int argc, char** argv);

// The status to end a run the command line settled with: `status`, or 1 when what it printed
// (--help, --version) did not all reach standard output, flushed and closed, as one line on
// stderr says.
int close_standard_output(int status);

// For the rare host that must end the process from where it is (Xlib exits from inside a call
// on a lost connection it was not told to survive): the text the run prints last, set by the
// executable, and the way out that still prints it after the one-line message.
void set_last_words(const char* text);
[[noreturn]] void end_run_now(const std::string& message, int status);

// The machine for a run on the host the settings pick, installed as current. After the show,
// exit_status() says how the process should end.
class Session {
  public:
    // Reports on stderr and answers null when no host can be had (no display and no terminal,
    // a frames directory that cannot be written).
    static std::unique_ptr<Session> open(const Settings& settings);

    int exit_status() const;

  private:
    Session(std::unique_ptr<pc::Host> host, const pc::MachineOptions& options);
    pc::Machine machine_;
    pc::UseMachine use_;
};

} // namespace hosts
