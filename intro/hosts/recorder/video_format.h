// The formats the video recorder writes, as its FFmpeg layer needs them named.
#pragma once

namespace hosts {

struct VideoFormat {
    const char* ending;   // ".mkv"
    const char* purpose;  // what the file is for, in the message refusing other endings
    const char* muxer;    // FFmpeg's name of the container
    const char* encoder;  // FFmpeg's name of the encoder
    bool lossless;        // RGB exactly as the DAC gives it; else 4:2:0 YUV
    int scale_x, scale_y; // the default video pixels a screen pixel
    const char* audio_encoder = nullptr; // FFmpeg's name of the music's encoder
};

} // namespace hosts
