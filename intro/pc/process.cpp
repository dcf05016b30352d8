// Holding the standard descriptors open on /dev/null.
#include "intro/pc/process.h"

#include <fcntl.h>
#include <unistd.h>

namespace pc {

void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        // The lowest free number is fd itself, since the ones below it are open by now.
        const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (held >= 0 && held != fd) ::close(held); // taken meanwhile: nothing left to hold
    }
}

} // namespace pc
