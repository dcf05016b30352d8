// The show as the recorder's tests expect it: every presentation recorded in the test's own
// process at the VGA's rate, checked against the golden record, and a frame's colours as 8-bit
// RGB at a scale.
#pragma once

#include "intro/pc/frame.h"

#include "../driver/show_recording.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace hosts_test {

// One presentation as the host got it at the VGA's rate.
struct Shown {
    std::vector<std::uint8_t> pixels;
    pc::Palette palette;
    long long refresh = 0;
};

inline std::vector<Shown> record_show(std::optional<long> key_after) {
    std::vector<Shown> shown;
    show_recording::run_show(
        INTRO_PICTURE, key_after,
        [&](const pc::Frame& f) {
            shown.push_back({{f.pixels, f.pixels + pc::video_memory_size}, f.palette, f.refresh});
        },
        pc::refresh_hz);
    return shown;
}

// The whole show, once for all tests, checked against the golden record (empty when it
// differs, which fails the tests).
inline const std::vector<Shown>& whole_show() {
    static const std::vector<Shown> shown = [] {
        std::vector<Shown> s = record_show({});
        std::ifstream golden(INTRO_GOLDEN);
        std::size_t n = 0;
        for (std::string line; std::getline(golden, line); ++n) {
            pc::Frame frame;
            frame.pixels = s.at(n).pixels.data();
            frame.palette = s[n].palette;
            if (show_recording::line(n + 1, show_recording::hashes_of(frame)) != line) s.clear();
        }
        if (n != s.size()) s.clear();
        return s;
    }();
    return shown;
}

// The frame as 8-bit RGB, each screen pixel scale_x by scale_y.
inline std::vector<std::uint8_t> widened(const Shown& s, int scale_x, int scale_y) {
    const int width = pc::screen_width * scale_x;
    std::vector<std::uint8_t> rgb(std::size_t(width) * pc::screen_height * scale_y * 3);
    for (int y = 0; y < pc::screen_height * scale_y; ++y)
        for (int x = 0; x < width; ++x) {
            const pc::Rgb c = s.palette[s.pixels[(y / scale_y) * pc::screen_width + x / scale_x]];
            std::uint8_t* out = &rgb[(std::size_t(y) * width + x) * 3];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
        }
    return rgb;
}

} // namespace hosts_test
