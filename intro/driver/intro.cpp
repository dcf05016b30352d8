// Start-up, shared state and shutdown.
#include "intro/driver/intro.h"

#include "intro/geometry/geometry.h"
#include "intro/pc/pc.h"
#include "intro/video/video.h"

#include <cstdio>
#include <cstring>

namespace intro {

void white_flash() {
    std::memset(dbuf, 255, picture_bytes);
    p();
    pc::delay(30);
    cleer();
    p();
}

void main() {
    build_tables();
    cleer();
    setmode(0x13);
    timeline();

    white_flash();
    setmode(3);
    delete[] dbuf;
    dbuf = nullptr;
    std::fputs(closing_text, stdout);
    std::fflush(stdout);
}

} // namespace intro
