// The terminal's output for the whole show, painted into memory on the show's own clock: bytes
// written per second of show, and the CPU that painting takes per presented frame, at three
// terminal sizes, for each way of drawing and colouring.
#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/hosts/terminal/cells.h"
#include "intro/pc/machine.h"
#include "intro/video/video.h"

#include "picture_dir.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace cells = hosts::cells;
using cells::Drawing;

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t); // the library's threads too
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Paints every presented frame, keeping count of the bytes and of the CPU spent painting.
class PaintingHost final : public pc::Host {
  public:
    explicit PaintingHost(cells::Painter& painter) : painter_(painter) {}
    pc::Status show(const pc::Frame& frame) override {
        out_.clear();
        const double start = cpu_seconds();
        painter_.paint(frame, out_);
        paint_seconds += cpu_seconds() - start;
        bytes += double(out_.size());
        ++frames;
        return {};
    }
    bool real_time() const override { return false; }

    double bytes = 0;
    double paint_seconds = 0;
    double frames = 0;

  private:
    cells::Painter& painter_;
    std::string out_;
};

void show_in_terminal(benchmark::State& state, const char* term, const char* colorterm,
                      Drawing drawing) {
    bench::work_where_the_picture_is("intro-terminal-bench");
    std::string term_var = std::string("TERM=") + term;
    std::string colorterm_var = std::string("COLORTERM=") + colorterm;
    std::vector<char*> env{term_var.data(), colorterm_var.data(), nullptr};
    cells::Painter painter(env.data(), drawing);
    painter.resize({int(state.range(0)), int(state.range(1)), 0, 0});

    auto owned = std::make_unique<PaintingHost>(painter);
    PaintingHost& host = *owned;
    pc::Machine machine(std::move(owned)); // paced at the VGA's rate, on its own clock
    pc::UseMachine use(machine);
    intro::setmode(0x13);
    double show_seconds = 0;
    for (auto _ : state) {
        // Every show from the start state, as main() begins it; only the timeline is timed.
        state.PauseTiming();
        intro::reset_globals();
        intro::build_tables();
        state.ResumeTiming();
        const double start = machine.now();
        intro::timeline();
        show_seconds += machine.now() - start;
    }
    state.counters["bytes/s of show"] = host.bytes / show_seconds;
    state.counters["bytes/frame"] = host.bytes / host.frames;
    state.counters["paint CPU/frame"] =
        benchmark::Counter(host.paint_seconds / host.frames * 1e3); // ms
    state.SetLabel(std::string(cells::colours_name(painter.colours())) + ", " +
                   cells::drawing_name(painter.drawing()) + "; paint CPU in ms");
}

void truecolor_half_blocks(benchmark::State& state) {
    show_in_terminal(state, "xterm-256color", "truecolor", Drawing::half_blocks);
}
void colours_256_half_blocks(benchmark::State& state) {
    show_in_terminal(state, "screen-256color", "", Drawing::half_blocks);
}
void truecolor_sextants(benchmark::State& state) {
    show_in_terminal(state, "xterm-256color", "truecolor", Drawing::sextants);
}

} // namespace

BENCHMARK(truecolor_half_blocks)
    ->Args({80, 25})
    ->Args({160, 50})
    ->Args({240, 67})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(colours_256_half_blocks)->Args({80, 25})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(truecolor_sextants)->Args({80, 25})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
