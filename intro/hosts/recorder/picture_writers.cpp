// What the animated pictures' writers share: writing bytes whole.
#include "intro/hosts/recorder/picture_writers.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace hosts {

// Writes a buffer whole to a descriptor, going on after short writes, and turns errno values into
// text for messages.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted before any byte went out: done stays, and the same bytes are tried again.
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
