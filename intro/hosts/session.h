// The session: the host the settings pick, opened, under the machine that runs the show.
#pragma once

#include "intro/hosts/settings.h"
#include "intro/pc/machine.h"

#include <memory>
#include <string_view>

namespace hosts {

// The machine for a run on the host the settings pick, installed as current. After the show,
// exit_status() says how the process should end.
class Session {
  public:
    // Reports on stderr and answers null when no host can be had (no display and no terminal,
    // a frames directory that cannot be written).
    static std::unique_ptr<Session> open(const Settings& settings);

    // After the run, with its closing text printed: the host keeps it on its screen until the
    // viewer is done, if it does (the window with --hold).
    void hold(std::string_view text) { machine_.hold(text); }

    int exit_status() const;

  private:
    Session(std::unique_ptr<pc::Host> host, const pc::MachineOptions& options);
    pc::Machine machine_;
    pc::UseMachine use_;
};

} // namespace hosts
