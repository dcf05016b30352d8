// The lab's moves against the whole show's compute in the same run: a seek to the last
// presentation (a play from the start, the last frame's steps kept), a seek back from there
// (the play abandoned, a new one begun), and a step inside a frame with the panel drawn again
// (the overlay), on a screen that shows nothing.
#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/pc/machine.h"
#include "intro/run/lab.h"
#include "intro/video/video.h"

#include "intro/pc/null_host.h"
#include "picture_dir.h"
#include "whole_show.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>
#include <utility>

namespace {

// The closing text each play prints goes nowhere while the lab runs.
class QuietStdout {
  public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

  private:
    int saved_;
};

// Answers each call for input with what `next` says.
class Screen final : public pc::LabScreen {
  public:
    explicit Screen(std::function<pc::LabInput()> next) : next_(std::move(next)) {}
    void show_lab(const pc::LabPicture& shown) override {
        const auto* pixels = shown.picture.pixels;
        benchmark::DoNotOptimize(pixels);
    }
    pc::LabInput lab_input(double /*seconds*/) override { return next_(); }

  private:
    std::function<pc::LabInput()> next_;
};

pc::LabInput go_to(long presentation) {
    pc::LabInput in;
    in.to = presentation;
    return in;
}

pc::LabInput command(pc::LabCommand c) {
    pc::LabInput in;
    in.commands.push_back(c);
    return in;
}

// The lab at `at` on `next`; the memory of the plays it kept, and how many.
std::pair<std::size_t, std::size_t> lab(long at, const std::function<pc::LabInput()>& next) {
    QuietStdout quiet;
    Screen screen(next);
    run::Run run(pc::make_null_host(), {});
    run::Lab lab(run, screen, at);
    lab.play();
    return {lab.kept_bytes(), lab.kept_count()};
}

// Seeks from `from` to `to` again and again in one lab, its plays kept: each iteration the
// seek alone, timed from the command to the next call for input (the picture drawn, held).
void seeks(benchmark::State& state, long from, long to) {
    bench::work_where_the_picture_is("intro-lab-bench");
    bool timed = false, paused = false;
    lab(from, [&] {
        if (timed) {
            // At `to`: back to `from` untimed.
            state.PauseTiming();
            timed = false;
            paused = true;
            return go_to(from);
        }
        if (paused) state.ResumeTiming();
        paused = false;
        if (!state.KeepRunning()) return command(pc::LabCommand::leave);
        timed = true;
        return go_to(to);
    });
}

void whole_show(benchmark::State& state) {
    bench::work_where_the_picture_is("intro-lab-bench");
    pc::Machine machine(pc::make_null_host(), {0.0, {}});
    pc::UseMachine use(machine);
    bench::each_show(state, intro::timeline, [] { intro::setmode(0x13); });
}

// From nothing: the lab opened at the last presentation, which it shows, then keeps the plays
// along the whole show (a show's compute), then leaves.
void opening_with_the_plays_kept(benchmark::State& state) {
    bench::work_where_the_picture_is("intro-lab-bench");
    std::pair<std::size_t, std::size_t> kept;
    for (auto _ : state)
        kept = lab(intro::full_run_shown, [] { return command(pc::LabCommand::leave); });
    state.counters["kept_MB"] = double(kept.first) / 1e6;
    state.counters["kept_plays"] = double(kept.second);
}

// The plays kept: from the first presentation to the last.
void seek_to_the_last(benchmark::State& state) {
    seeks(state, 1, intro::full_run_shown);
}

// Held at the last, back one: the play there is let go, the one before reached from the kept
// play nearest it.
void seek_to_the_last_then_back_one(benchmark::State& state) {
    seeks(state, intro::full_run_shown, intro::full_run_shown - 1);
}

// The farthest a seek plays: to the presentation before a kept one, from the start.
void seek_to_the_worst_place(benchmark::State& state) {
    seeks(state, 1, 1 + 30 * run::Lab::keep_every - 1);
}

// Down and Up in turn at the last frame: a step shown and the panel drawn again.
void step_inside_a_frame(benchmark::State& state) {
    bench::work_where_the_picture_is("intro-lab-bench");
    bool down = true;
    auto next = [&] {
        if (!state.KeepRunning()) return command(pc::LabCommand::leave);
        down = !down;
        return command(down ? pc::LabCommand::previous_step : pc::LabCommand::next_step);
    };
    lab(intro::scenes_shown[4].first + 39, next);
}

BENCHMARK(whole_show)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(opening_with_the_plays_kept)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(seek_to_the_last)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(seek_to_the_last_then_back_one)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(seek_to_the_worst_place)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(step_inside_a_frame)->Unit(benchmark::kMicrosecond);

} // namespace
