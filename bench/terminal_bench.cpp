// The terminal's output for the whole show, painted into memory on the show's own clock: bytes
// written per second of show, and the CPU that painting takes per presented frame, at three
// terminal sizes, for each way of drawing and colouring. And the program itself on a
// pseudo-terminal of 200x60 cells whose line carries 400 KB/s: how late the show ends for each
// drawing (the show is 790 presentations at 70 Hz), and how many frames it drew.
#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/hosts/terminal/cells.h"
#include "intro/pc/machine.h"
#include "intro/video/video.h"

#include "intro/pc/null_host.h"
#include "picture_dir.h"
#include "whole_show.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
    bench::each_show(state, [&] {
        const double start = machine.now();
        intro::timeline();
        show_seconds += machine.now() - start;
    });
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

double wall_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The whole show in the program on a line of `rate` bytes a second: the seconds it ran, the
// frames it drew (each one in a synchronized update, which the line answers it has).
struct LineRun {
    double seconds = 0;
    long frames = 0;
    int status = -1;
};

LineRun run_on_a_line(const char* draw, int columns, int rows, double rate) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    int master = -1;
    const double start = wall_seconds();
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("COLORTERM", "truecolor", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execl(INTRO_PROGRAM, INTRO_PROGRAM, "--terminal", "--draw", draw, nullptr);
        _exit(127);
    }
    LineRun run;
    std::string seen;
    const std::string question = "\x1b[?2026$p";
    const std::string update = "\x1b[?2026h";
    bool answered = false;
    double ended = 0;
    long long received = 0;
    for (;;) {
        int status = 0;
        if (ended == 0 && waitpid(child, &status, WNOHANG) == child) {
            ended = wall_seconds();
            run.status = status;
        }
        const long long allowed =
            static_cast<long long>((wall_seconds() - start) * rate) - received;
        if (allowed <= 0) {
            usleep(2000);
            continue;
        }
        char buffer[65536];
        const ssize_t n = read(master, buffer, std::min<long long>(allowed, sizeof buffer));
        if (n <= 0) break; // the program and its terminal are gone
        received += n;
        seen.append(buffer, std::size_t(n));
        for (std::size_t at = seen.find(update); at != std::string::npos;
             at = seen.find(update, at + 1))
            ++run.frames;
        if (!answered && seen.find(question) != std::string::npos) {
            (void)!write(master, "\x1b[?2026;2$y", 11);
            answered = true;
        }
        // What could begin the next update stays, and no whole one.
        seen.erase(0, seen.size() - std::min(seen.size(), update.size() - 1));
    }
    if (ended == 0) {
        waitpid(child, &run.status, 0);
        ended = wall_seconds();
    }
    close(master);
    run.seconds = ended - start;
    return run;
}

// The show's own length: its timeline on the virtual clock, paced as on the wall.
double show_length() {
    pc::Machine machine(pc::make_null_host());
    pc::UseMachine use(machine);
    intro::setmode(0x13);
    intro::reset_globals();
    intro::build_tables();
    intro::timeline();
    return machine.now();
}

void show_on_a_line(benchmark::State& state, const char* draw) {
    bench::work_where_the_picture_is("intro-terminal-bench");
    static const double show_seconds = show_length();
    double late = 0;
    double frames = 0;
    for (auto _ : state) {
        const LineRun run = run_on_a_line(draw, 200, 60, 400000);
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
        late = std::max(late, run.seconds - show_seconds);
        frames += double(run.frames);
    }
    state.counters["show s"] = show_seconds;
    state.counters["late s (most)"] = late;
    state.counters["frames drawn"] = frames / double(state.iterations());
    state.SetLabel(std::string("--draw ") + draw + " at 200x60 on 400 KB/s");
}

} // namespace

BENCHMARK_CAPTURE(show_on_a_line, half, "half")->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK_CAPTURE(show_on_a_line, sextant, "sextant")->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK_CAPTURE(show_on_a_line, sixel, "sixel")->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK_CAPTURE(show_on_a_line, kitty, "kitty")->Unit(benchmark::kSecond)->Iterations(2);

BENCHMARK(truecolor_half_blocks)
    ->Args({80, 25})
    ->Args({160, 50})
    ->Args({240, 67})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(colours_256_half_blocks)->Args({80, 25})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(truecolor_sextants)->Args({80, 25})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
