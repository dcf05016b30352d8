// The video recorder's openers: by the file name's ending, or with a format given (tests give
// it one whose encoder the libraries lack).
#pragma once

#include "intro/hosts/hosts.h"

#include <memory>

namespace hosts {

// Presentations in the whole show; the progress bar counts towards it.
constexpr long show_presentations = 795;

struct VideoFormat {
    const char* ending;   // ".mkv"
    const char* purpose;  // what the file is for, in the message refusing other endings
    const char* muxer;    // FFmpeg's name of the container
    const char* encoder;  // FFmpeg's name of the encoder
    bool lossless;        // RGB exactly as the DAC gives it; else 4:2:0 YUV
    int scale_x, scale_y; // the default video pixels a screen pixel
};

// The recorder writing `settings.target` in the format its ending names (the table's opener).
pc::Status open_video(const Settings& settings, std::unique_ptr<pc::Host>& host);

// The recorder writing `settings.target` as `format`, whatever the name's ending.
pc::Status open_video_as(const Settings& settings, const VideoFormat& format,
                         std::unique_ptr<pc::Host>& host);

} // namespace hosts
