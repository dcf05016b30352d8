// The session: the host the settings pick, opened, under the machine that runs the show.
#pragma once

#include "intro/hosts/settings.h"
#include "intro/pc/machine.h"

#include <memory>

namespace hosts {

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
