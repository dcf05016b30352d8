// The PC stand-ins, forwarded to the current machine.
#include "intro/platform/pc.h"

#include "intro/platform/font_rom.h"
#include "intro/platform/machine.h"

namespace pc {

void bios_set_mode(std::uint8_t mode) {
    platform::current().set_mode(mode);
}
std::uint8_t* video_memory() {
    return platform::current().vga().memory();
}
void frame_presented() {
    platform::current().frame_presented();
}
void outp(std::uint16_t port, std::uint8_t value) {
    platform::current().outp(port, value);
}
std::uint8_t inp(std::uint16_t port) {
    return platform::current().inp(port);
}
bool bios_key_waiting() {
    return platform::current().key_waiting();
}
void dos_read_key() {
    platform::current().read_key();
}
void delay(unsigned ms) {
    platform::current().delay(ms);
}

// Glyphs take eight bytes each and are stored from font_first_code on, so the code after the first
// starts at byte 8. Codes outside the font share one blank glyph with static storage, so the
// caller gets eight readable bytes and a pointer that stays valid either way.
const std::uint8_t* rom_glyph(std::uint8_t code) {
    static constexpr std::uint8_t empty[8] = {};
    if (code < platform::font_first_code || code > platform::font_last_code) return empty;
    return &platform::font_rom[(code - platform::font_first_code) * 8];
}

} // namespace pc
