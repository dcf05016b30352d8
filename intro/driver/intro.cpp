// Start-up, shutdown, and the reset of the shared state for running the show again.
#include "intro/driver/intro.h"

#include "intro/driver/content.h"
#include "intro/driver/passes.h"
#include "intro/geometry/geometry.h"
#include "intro/palette/palette.h"
#include "intro/pc/pc.h"
#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <cstdio>
#include <cstring>

namespace intro {

// Brackets the scenes with set-up and teardown over globals that the drawing code shares. main
// goes through start, timeline and finish once. Another run needs reset_globals first, since
// shut_down leaves dbuf null.
unsigned passes_off = 0;

void reset_globals() {
    if (dbuf == nullptr) dbuf = new std::uint8_t[dbuf_size];
    std::memset(dbuf, 0, dbuf_size);
    std::memset(pici, 0, pici_size);
    std::memset(chars1, 0, sizeof chars1);
    std::memset(chars2, 0, sizeof chars2);
    std::memset(chars3, 0, sizeof chars3);
    std::memset(palle, 0, sizeof palle);
    std::memset(sini, 0, sizeof sini);
    std::memset(cosi, 0, sizeof cosi);
    py = 0;
    passes_off = 0;
    for (int j = 0; j < 8; ++j) box[j] = box2[j]; // nothing writes the reference
    // fclose must not be given null, and clearing fp afterwards keeps a second reset from closing
    // the same stream twice.
    if (fp != nullptr) std::fclose(fp);
    fp = nullptr;
    w = h = 0;
    delete[] pcx;
    delete[] pic;
    pcx = pic = nullptr;
}

void white_flash() {
    std::memset(dbuf, 255, picture_bytes);
    p();
    pc::delay(30);
    cleer();
    p();
}

void start() {
    build_tables();
    cleer();
    setmode(0x13);
}

void finish() {
    // The flash writes through dbuf, so it has to come before shut_down frees it.
    white_flash();
    shut_down();
}

void shut_down() {
    setmode(3);
    delete[] dbuf;
    dbuf = nullptr;
    std::fputs(content->closing.c_str(), stdout);
    // Flushing here makes a failed write show in ferror(stdout), which the executable tests once
    // this returns.
    std::fflush(stdout);
}

void main() {
    start();
    timeline();
    finish();
}

} // namespace intro
