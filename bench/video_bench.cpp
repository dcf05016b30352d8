// The whole show recorded by --video into each format, from opening the file to its rename:
// the speed as a multiple of the show's own time (795 presentations at 125875/1796 Hz).
#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/hosts/recorder/recorder.h"
#include "intro/hosts/settings.h"
#include "intro/pc/machine.h"
#include "intro/video/video.h"

#include "picture_dir.h"
#include "whole_show.h"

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
    bench::each_show(state, [&] {
        std::unique_ptr<pc::Host> host;
        if (pc::Status s = hosts::open_video(settings.video, settings.machine, host); !s.ok()) {
            state.SkipWithError(s.error.c_str());
            return;
        }
        // Timed to the file finished and renamed, at the text mode.
        if (!bench::whole_run(std::move(host), settings.machine))
            state.SkipWithError("the recording failed");
    });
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
