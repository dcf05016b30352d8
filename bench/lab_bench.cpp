// The lab's moves against the whole show's compute in the same run: a seek to the last
// presentation (a play from the start, the last frame's steps kept), a seek back from there
// (the play abandoned, a new one begun), and a step inside a frame with the panel drawn again
// (the overlay), on a screen that shows nothing.
#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/pc/machine.h"
#include "intro/run/lab.h"
#include "intro/video/video.h"

#include "picture_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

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
    explicit Screen(std::function<pc::LabCommand()> next) : next_(std::move(next)) {}
    void show_lab(const pc::LabPicture& shown) override {
        const auto* pixels = shown.picture.pixels;
        benchmark::DoNotOptimize(pixels);
    }
    pc::LabInput lab_input(double /*seconds*/) override {
        pc::LabInput in;
        in.commands.push_back(next_());
        return in;
    }

  private:
    std::function<pc::LabCommand()> next_;
};

void lab(long at, const std::function<pc::LabCommand()>& next) {
    QuietStdout quiet;
    Screen screen(next);
    run::Run run(pc::make_null_host(), {});
    run::Lab(run, screen, at).play();
}

void whole_show(benchmark::State& state) {
    bench::work_where_the_picture_is("intro-lab-bench");
    pc::Machine machine(pc::make_null_host(), {0.0, {}});
    pc::UseMachine use(machine);
    while (state.KeepRunning()) {
        state.PauseTiming();
        intro::reset_globals();
        intro::build_tables();
        intro::setmode(0x13);
        state.ResumeTiming();
        intro::timeline();
    }
}

// From nothing to the last presentation held, its steps kept and its panel drawn.
void seek_to_the_last(benchmark::State& state) {
    bench::work_where_the_picture_is("intro-lab-bench");
    for (auto _ : state) lab(intro::full_run_shown, [] { return pc::LabCommand::leave; });
}

// Held at the last, Left: the play abandoned and the one before reached by a new play, the
// worst seek back. Less seek_to_the_last, the time of that seek.
void seek_to_the_last_then_back_one(benchmark::State& state) {
    bench::work_where_the_picture_is("intro-lab-bench");
    for (auto _ : state) {
        int calls = 0;
        lab(intro::full_run_shown,
            [&] { return calls++ == 0 ? pc::LabCommand::previous : pc::LabCommand::leave; });
    }
}

// Down and Up in turn at the last frame: a step shown and the panel drawn again.
void step_inside_a_frame(benchmark::State& state) {
    bench::work_where_the_picture_is("intro-lab-bench");
    bool down = true;
    auto next = [&] {
        if (!state.KeepRunning()) return pc::LabCommand::leave;
        down = !down;
        return down ? pc::LabCommand::previous_step : pc::LabCommand::next_step;
    };
    lab(intro::scenes_shown[4].first + 39, next);
}

BENCHMARK(whole_show)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(seek_to_the_last)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(seek_to_the_last_then_back_one)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(step_inside_a_frame)->Unit(benchmark::kMicrosecond);

} // namespace
