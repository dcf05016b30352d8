// The whole show recorded by --video into each format, from opening the file to its rename:
// the speed as a multiple of the show's own time (795 presentations at 125875/1796 Hz).
#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/hosts/recorder/recorder.h"
#include "intro/hosts/settings.h"
#include "intro/pc/machine.h"
#include "intro/video/video.h"

#include "picture_dir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr double show_seconds = intro::full_run_shown / pc::refresh_hz;

void record(benchmark::State& state, const char* name, int scale_x, int scale_y) {
    hosts::Settings settings;
    settings.video.file = (bench::work_where_the_picture_is("intro-video-bench") / name).string();
    settings.video.force = true;
    settings.video.scale_x = scale_x;
    settings.video.scale_y = scale_y;
    for (auto _ : state) {
        // Every show from the start state, as main() begins it.
        state.PauseTiming();
        intro::reset_globals();
        intro::build_tables();
        state.ResumeTiming();
        std::unique_ptr<pc::Host> host;
        if (pc::Status s = hosts::open_video(settings.video, settings.machine, host); !s.ok()) {
            state.SkipWithError(s.error.c_str());
            break;
        }
        pc::Machine machine(std::move(host), settings.machine);
        pc::UseMachine use(machine);
        intro::setmode(0x13);
        intro::timeline();
        intro::white_flash();
        intro::setmode(3); // the file is finished and renamed here
        if (machine.stopped() != pc::Stop::none) {
            state.SkipWithError("the recording failed");
            break;
        }
    }
    state.counters["x_real_time"] =
        benchmark::Counter(show_seconds, benchmark::Counter::kIsIterationInvariantRate);
    std::error_code ignored;
    std::filesystem::remove(settings.video.file, ignored);
}

} // namespace

BENCHMARK_CAPTURE(record, mkv_native, "bench.mkv", 0, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(record, mov_native, "bench.mov", 0, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(record, mp4_1600x1200, "bench.mp4", 0, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
