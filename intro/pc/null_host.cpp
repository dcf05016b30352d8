// The null host: keeps nothing, on a virtual clock. It is the machine's host for tests and for
// effect code run on its own, and the template of a new host: copy it into a folder of its own
// in intro/hosts, fill in the calls your output needs, and give it its row (CONTRIBUTING.md).
#include "intro/pc/null_host.h"

namespace pc {
namespace {

class NullHost final : public Host {
  public:
    // Open the display here (a window, the terminal's alternate screen); a failure is one line
    // naming what could not be opened, and the run ends with it.
    Status display_on() override { return {}; }

    // Close it again. Anything printed from here on comes after the display is gone.
    pc::Status display_off(bool /*cut_short*/) override { return {}; }

    // frame.pixels is valid only during this call: convert or copy it before returning. A
    // failure (a full disk) is one line naming the file.
    Status show(const Frame& /*frame*/) override { return {}; }

    // Count the keystrokes since the last call; quit when the viewer closed the display.
    Input poll() override { return {}; }

    // Wall clock for anything the viewer watches live, virtual for output that is kept.
    bool real_time() const override { return false; }

    // Left to the default, which sleeps. Override it where the host's own event loop must run
    // while the show waits (see host.h).
    // void idle(double seconds) override;
};

} // namespace

std::unique_ptr<Host> make_null_host() {
    return std::make_unique<NullHost>();
}

} // namespace pc
