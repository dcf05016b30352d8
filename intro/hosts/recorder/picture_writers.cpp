// What the animated pictures' writers share: the box that changed, and writing bytes whole.
#include "intro/hosts/recorder/picture_writers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace hosts {

ScreenBox changed_box(const Still* a, const Still& b) {
    if (a == nullptr) return {};
    int left = pc::screen_width, right = -1, top = pc::screen_height, bottom = -1;
    for (int y = 0; y < pc::screen_height; ++y) {
        const std::uint8_t* p = a->pixels.data() + std::size_t(y) * pc::screen_width;
        const std::uint8_t* q = b.pixels.data() + std::size_t(y) * pc::screen_width;
        for (int x = 0; x < pc::screen_width; ++x) {
            if (a->palette[p[x]] == b.palette[q[x]]) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    if (right < 0) return {0, 0, 1, 1}; // the same (only a merge leaves none such): one pixel
    return {left, top, right - left + 1, bottom - top + 1};
}

int write_all(int fd, std::span<const std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

std::string error_text(int error) {
    return std::strerror(error);
}

} // namespace hosts
