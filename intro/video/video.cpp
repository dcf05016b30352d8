// Display mode, frame buffer and presentation.
#include "intro/video/video.h"

#include "intro/pc/pc.h"

#include <cstring>

namespace intro {

// Cleared at allocation so that every run of the show starts from the same bytes.
std::uint8_t* dbuf = new std::uint8_t[dbuf_size]();

void setmode(signed char a) {
    pc::bios_set_mode(static_cast<std::uint8_t>(a));
}

void p() {
    std::memcpy(pc::video_memory(), dbuf, picture_bytes);
    pc::frame_presented();
}

void cleer() {
    std::memset(dbuf, 0, picture_bytes);
}

// The 16-bit offset reaches past the 64000 picture bytes; those stores are dropped rather than
// landing in the spare bytes or beyond the buffer.
void ppdb(std::int16_t yx, signed char c) {
    const auto at = static_cast<std::uint16_t>(yx);
    if (at < picture_bytes) dbuf[at] = static_cast<std::uint8_t>(c);
}

void wvr() {
    while (pc::inp(pc::port_input_status) & pc::status_retrace) {}
    while (!(pc::inp(pc::port_input_status) & pc::status_retrace)) {}
}

std::int16_t kbhit() {
    return pc::bios_key_waiting() ? -1 : 0;
}

void getch() {
    pc::dos_read_key();
}

} // namespace intro
