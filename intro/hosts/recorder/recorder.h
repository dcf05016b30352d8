// The video recorder's openers: by the file name's ending, or with a format given (tests give
// it one whose encoder the libraries lack).
#pragma once

#include "intro/hosts/recorder/video_format.h"
#include "intro/hosts/settings.h"
#include "intro/pc/host.h"

#include <memory>

namespace hosts {

// The recorder writing `settings.target` in the format its ending names (the table's opener).
pc::Status open_video(const Settings& settings, std::unique_ptr<pc::Host>& host);

// The recorder writing `settings.target` as `format`, whatever the name's ending.
pc::Status open_video_as(const Settings& settings, const VideoFormat& format,
                         std::unique_ptr<pc::Host>& host);

} // namespace hosts
