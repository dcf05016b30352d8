// The animated pictures the recorder writes beside its videos: APNG, WebP and GIF.
#pragma once

#include "intro/hosts/recorder/options.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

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

// The picture format `file`'s ending names (in any case), or none.
inline const PictureFormat* picture_format_of(std::string_view file) {
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || file.find('/', dot) != std::string_view::npos)
        return nullptr;
    const std::string_view ending = file.substr(dot);
    for (const PictureFormat& f : picture_formats) {
        const std::string_view want = f.ending;
        if (ending.size() == want.size() &&
            std::equal(ending.begin(), ending.end(), want.begin(),
                       [](char a, char b) { return std::tolower((unsigned char)a) == b; }))
            return &f;
    }
    return nullptr;
}

// The recorder writing `settings.file` as an animated picture of the kind `format` names.
pc::Status open_picture(const VideoSettings& settings, const pc::MachineOptions& machine,
                        const PictureFormat& format, std::unique_ptr<pc::Host>& host);

// Fine when `target` may be written: not a directory, not a device, not there unless forced.
pc::Status check_target(const std::string& target, bool force);

} // namespace hosts
