// The whole --frames run, from opening the directory to the last file in place: with the pool
// of encoder threads as the program runs it, against a writer on the drawing thread (with a new
// encoder for every frame, as the one-thread writer had it, and with one kept encoder). Then
// every frame of the show encoded, bytes against time: by the encoder at libdeflate's levels,
// and by libpng and zlib alone with their row filters, levels and strategies.
#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/hosts/common/png_writer.h"
#include "intro/hosts/host_table.h"
#include "intro/pc/machine.h"
#include "intro/video/video.h"

#include "picture_dir.h"
#include "whole_show.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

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

// 0: the frames host with its pool; 1: one encoder per frame on the drawing thread; 2: one kept
// encoder on the drawing thread; 3: the frames host with a single encoder thread.
void frames_run(benchmark::State& state) {
    const fs::path dir = bench::work_where_the_picture_is("intro-frames-bench") / "frames";
    const int how = static_cast<int>(state.range(0));
    const auto empty_folder = [&] {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    };
    bench::each_show(
        state,
        [&] {
            std::unique_ptr<pc::Host> host;
            if (how == 0 || how == 3) {
                hosts::Settings settings;
                settings.host = hosts::find_host("frames");
                settings.frames.dir = dir.string();
                settings.frames.encoders = how == 3 ? 1 : 0;
                std::unique_ptr<music::Source> no_music;
                if (pc::Status s = settings.host->open(settings, no_music, host); !s.ok()) {
                    state.SkipWithError(s.error.c_str());
                    return;
                }
            } else {
                fs::create_directories(dir);
                host = std::make_unique<WriterOnTheDrawingThread>(dir, how == 2);
            }
            if (!bench::whole_run(std::move(host), {0.0, {}}))
                state.SkipWithError("the run failed");
        },
        empty_folder);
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
        bench::whole_run(std::make_unique<Keeper>(k), {0.0, {}});
        return k;
    }();
    return kept.frames;
}

void count_show(benchmark::State& state, std::size_t bytes, std::size_t frames) {
    state.counters["MB_a_show"] = static_cast<double>(bytes) / 1e6;
    state.counters["s_a_frame"] = benchmark::Counter(static_cast<double>(frames),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// range(0): libdeflate's level, 1-12.
void png_level(benchmark::State& state) {
    const auto& frames = show_frames();
    hosts::PngEncoder encoder(static_cast<int>(state.range(0)));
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
    count_show(state, bytes, frames.size());
}

void append(png_structp png, png_bytep data, std::size_t size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + size);
}

void no_flush(png_structp /*png*/) {}

// The same file as libpng and zlib alone write it: rows through libpng's filters, zlib at
// `level` with `strategy`. No error can arise from these frames.
std::size_t libpng_size(const pc::Frame& frame, int filters, int level, int strategy,
                        std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::array<png_color, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {frame.palette[i].r, frame.palette[i].g, frame.palette[i].b};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, append, no_flush);
    png_set_compression_level(png, level);
    png_set_compression_strategy(png, strategy);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours.data(), 256);
    png_set_pHYs(png, info, hosts::png_pixels_per_unit_x, hosts::png_pixels_per_unit_y,
                 PNG_RESOLUTION_UNKNOWN);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y)
        png_write_row(png, frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes.size();
}

// range(0): 0 no filter, 1 sub, 2 libpng's choice among all five for each row; range(1): zlib's
// level; range(2): 0 Z_DEFAULT_STRATEGY, 1 Z_FILTERED, 2 Z_RLE.
void png_libpng(benchmark::State& state) {
    const auto& frames = show_frames();
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_ALL_FILTERS};
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE};
    std::vector<std::uint8_t> png;
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const pc::Frame& frame : frames)
            bytes += libpng_size(frame, filters[state.range(0)], static_cast<int>(state.range(1)),
                                 strategies[state.range(2)], png);
    }
    count_show(state, bytes, frames.size());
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
    ->ArgName("level")
    ->Arg(1)
    ->DenseRange(4, 9)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(png_libpng)
    ->ArgNames({"none0_sub1_all2", "level", "strategy"})
    ->Args({0, 6, 0}) // the writer before libdeflate
    ->Args({1, 4, 0})
    ->Args({1, 5, 0})
    ->Args({1, 6, 0})
    ->Args({2, 6, 0})
    ->Args({2, 6, 1})
    ->Args({2, 9, 1})
    ->Args({1, 6, 2})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
