// The animated pictures the recorder writes beside its videos: APNG, WebP and GIF.
#pragma once

#include "intro/hosts/recorder/options.h"

#include <string>

namespace hosts {

enum class PictureKind { apng, webp, gif };

struct PictureFormat {
    const char* ending;  // ".apng"
    const char* purpose; // what it holds, in the message refusing other endings
    PictureKind kind;
};

inline constexpr PictureFormat picture_formats[] = {
    {".apng", "looping picture, every frame exact", PictureKind::apng},
    {".webp", "looping picture, every frame exact", PictureKind::webp},
    {".gif", "looping picture, every second frame exact", PictureKind::gif},
};

// The recorder writing `settings.file` as an animated picture of the kind `format` names.
pc::Status open_picture(const VideoSettings& settings, const pc::MachineOptions& machine,
                        const PictureFormat& format, std::unique_ptr<pc::Host>& host);

// Fine when `target` may be written: not a directory, not a device, not there unless forced.
pc::Status check_target(const std::string& target, bool force);

} // namespace hosts
