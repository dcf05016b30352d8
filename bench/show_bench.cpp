// The whole show headless and unpaced, as `intro --fps 0` runs it without writing frames:
// time per scene frame and scene frames a second (790 a show; the 5 transition presentations
// are counted in the time but not as frames). Built three times: with the fast passes
// (show_bench), with the plain loops (show_bench_plain) and with plain passes but pallo from
// its table (show_bench_plain_passes). Where the sweeps run on AVX2, show_bench also times the
// show with them held to SSE2's lanes (whole_show/sse2), for the ratio in one run; and the
// show watched gently (whole_show/gentle: --gentle's colours worked out at every presentation).
#include "intro/driver/intro.h"
#include "intro/driver/passes.h"
#include "intro/pc/machine.h"
#include "intro/video/video.h"

#include "intro/pc/null_host.h"
#include "picture_dir.h"
#include "whole_show.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <utility>

namespace {

void whole_show(benchmark::State& state, intro::Lanes lanes, bool gentle) {
    bench::work_where_the_picture_is("intro-show-bench");
    intro::limit_lanes(lanes);
    pc::MachineOptions options{0.0, {}};
    options.gentle = gentle;
    pc::Machine machine(pc::make_null_host(), options);
    pc::UseMachine use(machine);
    bench::each_show(state, intro::timeline, [] { intro::setmode(0x13); });
    const double frames_per_show = 790;
    state.counters["frames/s"] =
        benchmark::Counter(frames_per_show, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s/frame"] =
        benchmark::Counter(frames_per_show, benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
    state.counters["shows"] = static_cast<double>(state.iterations());
    intro::limit_lanes(intro::Lanes::avx2);
}

const bool registered = [] {
    const bool avx2 = intro::lanes_in_use() == intro::Lanes::avx2;
    const struct {
        const char* name;
        intro::Lanes lanes;
        bool gentle;
    } variants[] = {{"whole_show", intro::Lanes::avx2, false},
                    {"whole_show/sse2", intro::Lanes::sse2, false},
                    {"whole_show/gentle", intro::Lanes::avx2, true}};
    for (const auto& [name, lanes, gentle] : variants) {
        if (lanes == intro::Lanes::sse2 && !avx2) continue;
        benchmark::RegisterBenchmark(name, whole_show, lanes, gentle)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    return true;
}();

} // namespace
