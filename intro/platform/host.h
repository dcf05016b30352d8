// The command line and the host it picks: a window by default, or frames written to disk.
#pragma once

#include "intro/platform/machine.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform {

struct Options {
    std::optional<std::string> frames_dir; // --frames DIR: headless, every frame as a PNG
    MachineOptions machine;                // --fps, --key-after
};

// The options, or the exit status to end with (0 after --help or --version, 2 after a usage
// error, which has been reported in one line with a hint).
std::variant<Options, int> parse_command_line(int argc, char** argv);

// The machine for a run, installed as current. After the show, exit_status() says how the
// process should end.
class Host {
  public:
    // Reports on stderr and answers null when the host cannot be had (no display, a frames
    // directory that cannot be written).
    static std::unique_ptr<Host> open(const Options& options);

    int exit_status() const;

  private:
    explicit Host(std::unique_ptr<Backend> backend, const MachineOptions& options);
    Machine machine_;
    UseMachine use_;
};

} // namespace platform
