// What the process must have before anything else runs: its three standard descriptors, and
// stop signals that end the show rather than the process.
#pragma once

#include <string>

namespace pc {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file or socket
// opened later takes its number (an X connection on descriptor 1 would get the closing text in
// its protocol stream). Each is opened against its use, as on a closed descriptor: reading
// descriptor 0 or writing descriptor 1 or 2 still fails with EBADF, and a failed closing text
// is still reported. Call it first thing in main.
void hold_standard_descriptors();

// SIGINT, SIGTERM and SIGHUP are noted, not obeyed: the machine stops the show at its next call
// and the process ends with status 128 + signal. A second one ends the process at once, and so
// does the first when the machine has not taken it within half a second that the process could
// have run: time spent waiting for a CPU does not count, so a starved process still stops as
// it should, and one stuck in a call that does not return (a display that never answers) is
// ended. Installed first thing in main, so that a signal while the run sets up still lets it
// take down what it made; a thread of its own keeps the time. SIGXFSZ is ignored, so a write
// past the file size limit fails where it is made, with EFBIG.
void install_stop_signals();

// For a screensaver, which its daemon stops with SIGTERM whenever the user comes back: SIGTERM
// then ends the process at once with status 0, printing nothing. The daemon's window is its
// own to clear, and the connection to it closes with the process.
void end_quietly_on_sigterm();

// What a host puts back before a signal ends the process at once (a terminal's modes): run
// inside the signal handler, so only async-signal-safe calls. Null: nothing.
void set_sudden_end(void (*put_back)());

// The stop signal noted and not taken yet, or 0.
int waiting_stop_signal();
// The same, now taken: the deadline no longer runs for it.
int take_stop_signal();

// While one lives, its file is removed if a stop signal that was not taken in time ends the
// process: what the run made goes with it even then.
class RemovedIfEndedByForce {
  public:
    explicit RemovedIfEndedByForce(std::string path);
    ~RemovedIfEndedByForce();
    RemovedIfEndedByForce(const RemovedIfEndedByForce&) = delete;
    RemovedIfEndedByForce& operator=(const RemovedIfEndedByForce&) = delete;

  private:
    std::string path_;
};

} // namespace pc
