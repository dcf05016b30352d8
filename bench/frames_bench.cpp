// The whole --frames run, from opening the directory to the last file in place: with the pool
// of encoder threads as the program runs it, against a writer on the drawing thread (with a new
// encoder for every frame, as the one-thread writer had it, and with one kept encoder). Then
// zlib's levels and its run-length strategy on every frame of the show: bytes against time.
#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/hosts/common/png_writer.h"
#include "intro/hosts/host_table.h"
#include "intro/pc/machine.h"
#include "intro/video/video.h"

#include "picture_dir.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double show_seconds = 795 / pc::refresh_hz;

std::string frame_path(const fs::path& dir, long number) {
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "frame-%05ld.png", number);
    return (dir / name.data()).string();
}

// Every frame written on the drawing thread before the show goes on.
class WriterOnTheDrawingThread final : public pc::Host {
  public:
    WriterOnTheDrawingThread(fs::path dir, bool keep_encoder)
        : dir_(std::move(dir)), keep_(keep_encoder) {}
    pc::Status show(const pc::Frame& frame) override {
        if (keep_) return encoder_.write(frame_path(dir_, frame.number), frame);
        return hosts::write_indexed_png(frame_path(dir_, frame.number), frame);
    }
    bool real_time() const override { return false; }

  private:
    fs::path dir_;
    bool keep_;
    hosts::PngEncoder encoder_;
};

void play_show(std::unique_ptr<pc::Host> host, benchmark::State& state) {
    pc::Machine machine(std::move(host), {0.0, {}});
    pc::UseMachine use(machine);
    intro::setmode(0x13);
    intro::timeline();
    intro::white_flash();
    intro::setmode(3); // the last files are in place here
    if (machine.stopped() != pc::Stop::none) state.SkipWithError("the run failed");
}

// 0: the frames host with its pool; 1: one encoder per frame on the drawing thread; 2: one kept
// encoder on the drawing thread; 3: the frames host with a single encoder thread.
void frames_run(benchmark::State& state) {
    const fs::path dir = bench::work_where_the_picture_is("intro-frames-bench") / "frames";
    const int how = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        intro::reset_globals();
        intro::build_tables();
        state.ResumeTiming();
        std::unique_ptr<pc::Host> host;
        if (how == 0 || how == 3) {
            hosts::Settings settings;
            settings.host = hosts::find_host("frames");
            settings.frames.dir = dir.string();
            settings.frames.encoders = how == 3 ? 1 : 0;
            if (pc::Status s = settings.host->open(settings, host); !s.ok()) {
                state.SkipWithError(s.error.c_str());
                break;
            }
        } else {
            fs::create_directories(dir);
            host = std::make_unique<WriterOnTheDrawingThread>(dir, how == 2);
        }
        play_show(std::move(host), state);
    }
    state.counters["x_real_time"] =
        benchmark::Counter(show_seconds, benchmark::Counter::kIsIterationInvariantRate);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// Every presented frame of the show, kept in memory.
struct KeptFrames {
    std::vector<std::vector<std::uint8_t>> pixels;
    std::vector<pc::Frame> frames;
};

class Keeper final : public pc::Host {
  public:
    explicit Keeper(KeptFrames& into) : into_(into) {}
    pc::Status show(const pc::Frame& frame) override {
        into_.pixels.emplace_back(frame.pixels, frame.pixels + frame.width * frame.height);
        into_.frames.push_back(frame);
        into_.frames.back().pixels = into_.pixels.back().data();
        return {};
    }
    bool real_time() const override { return false; }

  private:
    KeptFrames& into_;
};

const std::vector<pc::Frame>& show_frames() {
    static const KeptFrames kept = [] {
        bench::work_where_the_picture_is("intro-frames-bench");
        intro::reset_globals();
        intro::build_tables();
        KeptFrames k;
        k.pixels.reserve(1000); // the frames point into these
        pc::Machine machine(std::make_unique<Keeper>(k), {0.0, {}});
        pc::UseMachine use(machine);
        intro::setmode(0x13);
        intro::timeline();
        intro::white_flash();
        intro::setmode(3);
        return k;
    }();
    return kept.frames;
}

// range(0): zlib level 1-9; range(1): 1 for Z_RLE.
void png_level(benchmark::State& state) {
    const auto& frames = show_frames();
    hosts::PngEncoder encoder(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::vector<std::uint8_t> png;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const pc::Frame& frame : frames) {
            if (pc::Status s = encoder.encode(frame, png); !s.ok()) {
                state.SkipWithError(s.error.c_str());
                return;
            }
            bytes += png.size();
        }
    }
    state.counters["MB_a_show"] = static_cast<double>(bytes) / 1e6;
    state.counters["s_a_frame"] = benchmark::Counter(static_cast<double>(frames.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(frames_run)
    ->ArgName("pool0_new_encoder1_kept_encoder2_one_thread3")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(2.0);
BENCHMARK(png_level)
    ->ArgNames({"level", "rle"})
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0}})
    ->Args({1, 1})
    ->Args({6, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
