// The PC stand-ins, forwarded to the current machine.
#include "intro/pc/pc.h"

#include "intro/pc/disk.h"
#include "intro/pc/font_rom.h"
#include "intro/pc/machine.h"
#include "intro/pc/message.h"

#include <cstdio>

namespace pc {

void bios_set_mode(std::uint8_t mode) {
    pc::current().set_mode(mode);
}
std::uint8_t* video_memory() {
    return pc::current().vga().memory();
}
void frame_presented() {
    pc::current().frame_presented();
}
void outp(std::uint16_t port, std::uint8_t value) {
    pc::current().outp(port, value);
}
std::uint8_t inp(std::uint16_t port) {
    return pc::current().inp(port);
}
bool bios_key_waiting() {
    return pc::current().key_waiting();
}
void dos_read_key() {
    pc::current().read_key();
}
std::string file_path(const char* name) {
    return pc::find_file(name);
}
void report_missing_file(const char* name) {
    const std::string words = pc::missing_file_words(name);
    if (words.empty()) return;
    std::fputs("\n", stderr);
    report(words);
}
void delay(unsigned ms) {
    pc::current().delay(ms);
}

const std::uint8_t* rom_glyph(std::uint8_t code) {
    // Static, so the returned pointer outlives the call.
    static constexpr std::uint8_t empty[8] = {};
    if (code < pc::font_first_code || code > pc::font_last_code) return empty;
    // Eight bytes a glyph, counted from the first code: if that is 32, code 65 starts at byte 33 *
    // 8 = 264.
    return &pc::font_rom[(code - pc::font_first_code) * 8];
}

} // namespace pc
