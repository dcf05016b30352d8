// A run of the show: the show played into a host that stays open from one play to the next,
// from its start or from a given presentation, as often as asked. The executable plays it
// once; a viewer that seeks, a loop or a soundtrack play it again on the same host.
#pragma once

#include "intro/driver/content.h"
#include "intro/pc/host.h"
#include "intro/pc/machine.h"
#include "intro/run/kept.h"

#include <functional>
#include <memory>
#include <optional>

namespace run {

class Run {
  public:
    // `options`: the machine of every play (--fps, --key-after); `content`: what each play
    // draws and prints.
    Run(std::unique_ptr<pc::Host> host, pc::MachineOptions options,
        intro::Content content = intro::original_content());
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Plays the show once from the start state of a new process (intro::reset_globals()),
    // the host shown its presentations from `from` on (1: all of them; those before are drawn
    // at once on the virtual clock). The closing text is printed last, as ever, and a host that
    // shows it (the window with --hold) keeps it on its screen until the viewer is done with it,
    // a key, a click or Ctrl+C (which answers 130). Answers how
    // the play ended: 0, 1 after a failure (the host's, or the closing text that could not be
    // written), 128 + the signal that stopped it.
    int play(long from = 1);

    // Plays the show again and again, each time from a new process's start state and exact,
    // until a key, a stop or a failure cuts one short: that one ends as the show does, with the
    // white flash and the closing text, once. Answers as play().
    int loop();

    // One play of replay(): its machine's options, and where it begins, at the show's start or
    // at a kept play's scene frame (which must outlive the call that sets it).
    struct Play {
        pc::MachineOptions options;
        const Kept* from = nullptr;
    };
    // Plays the show again and again while `again` answers true, each time as it sets the play,
    // each play with its closing flash; text mode and the closing text come once, after the
    // last. For a viewer that seeks: a new play is how it goes back. Answers as play().
    int replay(const std::function<bool(Play& play)>& again);
    // The play under way, for keeping it.
    const pc::Machine& machine() const { return *machine_; }

    // Called after each presentation the host was shown during a play, with its number; it
    // may block to hold the show (a paused viewer).
    void on_presented(pc::Machine::PresentWatch watch) { presented_ = std::move(watch); }

    pc::Host& host() { return *host_; }
    const intro::Content& content() const { return content_; }

  private:
    void begin(long from);
    void begin(const pc::MachineOptions& options);
    int end();

    std::unique_ptr<pc::Host> host_;
    pc::MachineOptions options_;
    intro::Content content_;
    pc::Machine::PresentWatch presented_;
    // The play under way or last played, installed as the current machine, so that a picture
    // loader that ends the process still finds it (and the host) torn down in order.
    std::optional<pc::Machine> machine_;
    std::optional<pc::UseMachine> use_;
};

} // namespace run
