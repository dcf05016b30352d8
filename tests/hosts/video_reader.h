// Reads a video file back with FFmpeg's libraries, as a player would: what the container says
// about the stream, and every decoded frame.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace hosts_test {

struct Ratio {
    long long num = 0, den = 1;
};

struct VideoInfo {
    std::string error; // "" when the whole file decoded
    std::string codec, pixel_format, colour_space;
    int width = 0, height = 0;
    Ratio sample_aspect;               // as a player takes it from the container and the stream
    Ratio time_base;                   // of the stream's timestamps
    Ratio frame_rate;                  // the rate a player reports (FFmpeg's r_frame_rate)
    double duration = 0;               // of the file, in seconds
    double shown_until = 0;            // the end of its last frame (pts + duration), in seconds
    std::vector<long long> timestamps; // of each decoded frame, in time_base
};

// A decoded frame: 8-bit RGB triples for an RGB stream, else the planes as decoded.
struct DecodedFrame {
    int width = 0, height = 0;
    const std::uint8_t* rgb = nullptr;  // width x height triples, row after row
    const std::uint8_t* planes[3] = {}; // Y, U, V
    int strides[3] = {};
};

using FrameVisitor = std::function<void(std::size_t index, const DecodedFrame& frame)>;

VideoInfo read_video(const std::string& path, const FrameVisitor& visit = {});

} // namespace hosts_test
