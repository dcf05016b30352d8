// The animated pictures' writers: each puts the stills of a range into the file open on `fd`,
// every screen pixel scale_x by scale_y pixels of the picture, and loops for ever.
#pragma once

#include "intro/hosts/common/animation.h"
#include "intro/pc/status.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace hosts {

struct PictureShape {
    int scale_x = 1, scale_y = 1;
    int width() const { return pc::screen_width * scale_x; }
    int height() const { return pc::screen_height * scale_y; }
};

// Told after each still is in the file how many are; answers false to stop there (a signal).
// A writer stopped so answers fine with the file unfinished.
using StillsWritten = std::function<bool(std::size_t)>;

// APNG: truecolour, or indexed with one palette when the stills' colours fit one; each still
// the rectangle that changed, its delay the nearest 16-bit fraction of a second.
pc::Status write_apng(int fd, const std::vector<Still>& stills, PictureShape shape,
                      const StillsWritten& written);
// Animated WebP, lossless, timed in milliseconds.
pc::Status write_webp(int fd, const std::vector<Still>& stills, PictureShape shape,
                      const StillsWritten& written);
// GIF: each still its own palette of the colours it has, timed in hundredths.
pc::Status write_gif(int fd, const std::vector<Still>& stills, PictureShape shape,
                     const StillsWritten& written);

// Writes all of `bytes` at the file's offset; 0 or an errno value.
int write_all(int fd, std::span<const std::uint8_t> bytes);

// "No space left on device" and the like, for an errno value.
std::string error_text(int error);

} // namespace hosts
