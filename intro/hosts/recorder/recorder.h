// The video recorder's openers: by the file name's ending, or with a format given (tests give
// it one whose encoder the libraries lack).
#pragma once

#include "intro/hosts/recorder/options.h"
#include "intro/hosts/recorder/video_format.h"

namespace hosts {

// The recorder writing `settings.file` in the format its ending names (the table's opener).
pc::Status open_video(const VideoSettings& settings, const pc::MachineOptions& machine,
                      std::unique_ptr<pc::Host>& host);

// The recorder writing `settings.file` as `format`, whatever the name's ending.
pc::Status open_video_as(const VideoSettings& settings, const pc::MachineOptions& machine,
                         const VideoFormat& format, std::unique_ptr<pc::Host>& host);

} // namespace hosts
