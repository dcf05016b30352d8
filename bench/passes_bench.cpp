// Each pass, fast and plain, on frames with trails. Every iteration restores the frame first
// (the Restore benchmark shows what that costs alone). Where the sweeps run on AVX2, each also
// runs held to SSE2's lanes (name/sse2).
#include "frames.h"

#include "intro/driver/passes.h"
#include "intro/geometry/geometry.h"
#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

const std::vector<std::uint8_t>& opening() {
    static const std::vector<std::uint8_t> f = opening_frame();
    return f;
}

const std::vector<std::uint8_t>& cube() {
    static const std::vector<std::uint8_t> f = cube_frame();
    return f;
}

template <void (*pass)()>
void on_frame(benchmark::State& state, const std::vector<std::uint8_t>& (*source)()) {
    const std::vector<std::uint8_t>& f = source();
    while (state.KeepRunning()) {
        std::memcpy(intro::dbuf, f.data(), f.size());
        pass();
        benchmark::DoNotOptimize(intro::dbuf[100]);
    }
    state.SetBytesProcessed(state.iterations() * 64000);
}

// The same pass with the sweeps held to SSE2's lanes, beside the widest the CPU has.
template <void (*pass)()>
void on_frame_sse2(benchmark::State& state, const std::vector<std::uint8_t>& (*source)()) {
    intro::limit_lanes(intro::Lanes::sse2);
    on_frame<pass>(state, source);
    intro::limit_lanes(intro::Lanes::avx2);
}

void nothing() {}
void darken6() {
    intro::darken(6);
}
void plain_darken6() {
    intro::plain::darken(6);
}
// The fused passes with the darkening each gets in the show, and the passes they stand for.
void bright_pair_darken6() {
    intro::smooth3_bright_pair_darken(6);
}
void bright_pair_darken6_in_turn() {
    intro::smooth3_bright();
    intro::smooth3_pair();
    intro::darken(6);
}
void pair_darken2() {
    intro::smooth3_pair_darken(2);
}
void rise_darken6() {
    intro::smooth5_rise_darken(6);
}
void rise_darken6_in_turn() {
    intro::smooth5_rise();
    intro::darken(6);
}

// The message layer over the opening frame: a line of text-like strokes.
void text_layer_ready() {
    std::memset(intro::pici, 0, intro::pici_size);
    for (int x = 10; x < 306; ++x)
        for (int y = 10; y < 18; ++y) intro::pici[y * 320 + x] = (x * 7 + y * 3) % 5 == 0 ? 255 : 0;
}

void text_over(benchmark::State& s) {
    text_layer_ready();
    on_frame<intro::text_over>(s, opening);
}
void plain_text_over(benchmark::State& s) {
    text_layer_ready();
    on_frame<intro::plain::text_over>(s, opening);
}

// The picture rising: a 200x125 picture half revealed.
void reveal(benchmark::State& state, void (*step)(std::uint16_t)) {
    std::vector<std::uint8_t> target(200 * 125), now(200 * 125);
    for (std::size_t i = 0; i < target.size(); ++i) target[i] = static_cast<std::uint8_t>(i * 37);
    intro::pic = target.data();
    intro::pcx = now.data();
    while (state.KeepRunning()) {
        for (std::size_t i = 0; i < now.size(); ++i) now[i] = target[i] / 2;
        step(static_cast<std::uint16_t>(now.size()));
        benchmark::DoNotOptimize(now[100]);
    }
    intro::pic = intro::pcx = nullptr;
}

void pallo_ring(benchmark::State& state,
                void (*ball)(std::int16_t, std::int16_t, std::int16_t, std::int16_t)) {
    intro::build_tables();
    while (state.KeepRunning()) {
        for (int m = 0; m < 10; ++m) ball(static_cast<std::int16_t>(120 + 8 * m), 100, 10, 255);
        benchmark::DoNotOptimize(intro::dbuf[32000]);
    }
}

// Registered in this order so that each fast pass stands next to its plain loop.
const bool registered = [] {
    using benchmark::RegisterBenchmark;
    const bool avx2 = intro::lanes_in_use() == intro::Lanes::avx2;
    RegisterBenchmark("Restore", on_frame<nothing>, opening);
    RegisterBenchmark("smooth3_bright", on_frame<intro::smooth3_bright>, opening);
    if (avx2)
        RegisterBenchmark("smooth3_bright/sse2", on_frame_sse2<intro::smooth3_bright>, opening);
    RegisterBenchmark("plain::smooth3_bright", on_frame<intro::plain::smooth3_bright>, opening);
    RegisterBenchmark("smooth3_pair", on_frame<intro::smooth3_pair>, opening);
    if (avx2) RegisterBenchmark("smooth3_pair/sse2", on_frame_sse2<intro::smooth3_pair>, opening);
    RegisterBenchmark("plain::smooth3_pair", on_frame<intro::plain::smooth3_pair>, opening);
    RegisterBenchmark("smooth5_rise", on_frame<intro::smooth5_rise>, cube);
    if (avx2) RegisterBenchmark("smooth5_rise/sse2", on_frame_sse2<intro::smooth5_rise>, cube);
    RegisterBenchmark("plain::smooth5_rise", on_frame<intro::plain::smooth5_rise>, cube);
    RegisterBenchmark("smooth3_bright_pair_darken(6)", on_frame<bright_pair_darken6>, opening);
    if (avx2)
        RegisterBenchmark("smooth3_bright_pair_darken(6)/sse2", on_frame_sse2<bright_pair_darken6>,
                          opening);
    RegisterBenchmark("the three in turn", on_frame<bright_pair_darken6_in_turn>, opening);
    RegisterBenchmark("smooth3_pair_darken(2)", on_frame<pair_darken2>, opening);
    RegisterBenchmark("smooth5_rise_darken(6)", on_frame<rise_darken6>, cube);
    if (avx2) RegisterBenchmark("smooth5_rise_darken(6)/sse2", on_frame_sse2<rise_darken6>, cube);
    RegisterBenchmark("the two in turn", on_frame<rise_darken6_in_turn>, cube);
    RegisterBenchmark("darken(6)", on_frame<darken6>, cube);
    RegisterBenchmark("plain::darken(6)", on_frame<plain_darken6>, cube);
    RegisterBenchmark("text_over", text_over);
    RegisterBenchmark("plain::text_over", plain_text_over);
    RegisterBenchmark("reveal_step", reveal, intro::reveal_step);
    RegisterBenchmark("plain::reveal_step", reveal, intro::plain::reveal_step);
    RegisterBenchmark("pallo, ten balls", pallo_ring, intro::pallo);
    RegisterBenchmark("plain::pallo, ten balls", pallo_ring, intro::plain::pallo);
    return true;
}();

} // namespace
