// The show played into the run's host, each time from a new process's start state.
#include "intro/run/run.h"

#include "intro/driver/intro.h"
#include "intro/pc/message.h"
#include "intro/pc/process.h"

#include <csignal>
#include <cstdio>

namespace run {

Run::Run(std::unique_ptr<pc::Host> host, pc::MachineOptions options, intro::Content content)
    : host_(std::move(host)), options_(options), content_(std::move(content)) {}

Run::~Run() {
    use_.reset();
    machine_.reset();
    if (intro::content == &content_) intro::content = &intro::original_content();
}

void Run::begin(long from) {
    pc::MachineOptions options = options_;
    options.shown_from = from;
    begin(options);
}

void Run::begin(const pc::MachineOptions& options) {
    use_.reset();
    machine_.reset();
    intro::reset_globals();
    intro::content = &content_;
    machine_.emplace(*host_, options);
    machine_->watch_presentations(presented_);
    use_.emplace(*machine_);
    std::clearerr(stdout);
}

int Run::end() {
    // After a hang-up the closing text has nowhere to go: the status says the hang-up.
    const bool hung_up =
        machine_->stopped() == pc::Stop::signal && machine_->stop_signal() == SIGHUP;
    if (std::ferror(stdout) && !hung_up) {
        pc::report("cannot write the closing text to standard output");
        return 1;
    }
    switch (machine_->stopped()) {
    case pc::Stop::signal:
        return 128 + machine_->stop_signal();
    case pc::Stop::host_failed:
        return 1;
    default:
        // One that came after the machine's last look (while the closing text was written)
        // still came; it stays noted for whoever plays next.
        if (const int sig = pc::waiting_stop_signal(); sig != 0) return 128 + sig;
        return 0;
    }
}

int Run::play(long from) {
    // A host that keeps its display open shows the closing text there until the viewer is
    // done, or asks for the show again: from its start then.
    do {
        begin(from);
        intro::main();
        from = 1;
    } while (machine_->hold(content_.closing));
    return end();
}

int Run::replay(const std::function<bool(Play& play)>& again) {
    Play play{options_};
    bool played = false;
    while (again(play)) {
        begin(play.options);
        intro::start();
        if (play.from != nullptr) {
            restore(*play.from, *machine_);
            intro::timeline_from(play.from->where);
        } else {
            intro::timeline();
        }
        intro::white_flash();
        played = true;
    }
    if (!played) begin(play.options);
    intro::shut_down();
    machine_->hold(content_.closing);
    return end();
}

int Run::loop() {
    begin(1);
    intro::start();
    for (;;) {
        const long keys = machine_->keys_pressed();
        intro::timeline();
        if (machine_->stopped() != pc::Stop::none || machine_->keys_pressed() != keys) break;
        // The next show from the start state, on the same machine: its clock and its count
        // of presentations go on, and the display stays in mode 13h.
        intro::reset_globals();
        intro::start();
    }
    intro::finish();
    machine_->hold(content_.closing);
    return end();
}

} // namespace run
