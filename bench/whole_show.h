// The whole show as the benchmarks play it: from its start state every time, as a run of the
// program begins. A header alone, so that each build of the effect code it runs against
// (show_bench's plain variants) compiles it with its own.
#pragma once

#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/pc/machine.h"
#include "intro/video/video.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <utility>

namespace bench {

// Plays the show once for each of the benchmark's iterations. Untimed before each: the show's
// globals reset and its tables built, then `untimed` (the mode set on a machine kept across
// the shows, a folder emptied). Timed: `play`. A `play` that calls state.SkipWithError ends
// the loop.
inline void each_show(benchmark::State& state, const std::function<void()>& play,
                      const std::function<void()>& untimed = {}) {
    while (state.KeepRunning()) {
        state.PauseTiming();
        intro::reset_globals();
        intro::build_tables();
        if (untimed) untimed();
        state.ResumeTiming();
        play();
    }
}

// The whole run into `host` on a machine of its own, as the program plays it: mode 13h, the
// timeline, the white flash, then the text mode, where a writer's last files are in place.
// Whether the host kept up to the end.
inline bool whole_run(std::unique_ptr<pc::Host> host, const pc::MachineOptions& options) {
    pc::Machine machine(std::move(host), options);
    const pc::UseMachine use(machine);
    intro::setmode(0x13);
    intro::timeline();
    intro::white_flash();
    intro::setmode(3);
    return machine.stopped() == pc::Stop::none;
}

} // namespace bench
