// Palette ramps and the shadow palette.
#include "intro/palette/palette.h"

#include "intro/pc/pc.h"

namespace intro {

// Starts all zero, so set_pale() before any store_entry() loads black. tulli2() and setpale()
// leave it untouched.
signed char palle[768] = {};

namespace {

// One ramp entry: mask opened, index, then red, green, blue. The DAC keeps six bits, so the
// ramps' 255 for a full component lands as 63.
void load_entry(int e, int r, int g, int b) {
    pc::outp(pc::port_pixel_mask, 255);
    pc::outp(pc::port_dac_write_index, static_cast<std::uint8_t>(e));
    pc::outp(pc::port_dac_data, static_cast<std::uint8_t>(r));
    pc::outp(pc::port_dac_data, static_cast<std::uint8_t>(g));
    pc::outp(pc::port_dac_data, static_cast<std::uint8_t>(b));
}

// Stores the values unscaled, so callers pass components already in the DAC's 0..63 range.
void store_entry(int e, int r, int g, int b) {
    palle[3 * e] = static_cast<signed char>(r);
    palle[3 * e + 1] = static_cast<signed char>(g);
    palle[3 * e + 2] = static_cast<signed char>(b);
}

// Reads 768 bytes from pal and, unlike load_entry(), leaves the pixel mask as it is.
void load_all(const unsigned char* pal) {
    pc::outp(pc::port_dac_write_index, 0);
    for (int i = 0; i < 768; i += 3) {
        pc::outp(pc::port_dac_write_index, static_cast<std::uint8_t>(i / 3));
        pc::outp(pc::port_dac_data, pal[i]);
        pc::outp(pc::port_dac_data, pal[i + 1]);
        pc::outp(pc::port_dac_data, pal[i + 2]);
    }
}

} // namespace

// The segments join without a jump: entry 127 gets red 127 / 2 = 63, and entry 128's 255 also
// lands as 63.
void tulli2() {
    for (int n = 0; n < 128; ++n) load_entry(n, n / 2, 0, 0);
    for (int n = 0; n < 64; ++n) load_entry(128 + n, 255, n, 0);
    for (int n = 0; n < 64; ++n) load_entry(192 + n, 255, 255, n);
}

void tulli() {
    for (int n = 0; n < 128; ++n) {
        store_entry(n, n / 2, 0, 0);
        load_entry(n, n / 2, 0, 0);
    }
    // 63 here is the six-bit form of the 255 that the loop below sends for the same entry.
    store_entry(128, 63, 0, 0);
    for (int n = 0; n < 128; ++n) load_entry(128 + n, 255, n / 2, 0);
}

// Four neighbouring entries share a level: 0..3 give 0, 252..255 give 63.
void palered() {
    for (int e = 0; e < 256; ++e) {
        store_entry(e, e / 4, 0, 0);
        load_entry(e, e / 4, 0, 0);
    }
}

void paleblue() {
    for (int e = 0; e < 256; ++e) {
        store_entry(e, 0, 0, e / 4);
        load_entry(e, 0, 0, e / 4);
    }
}

// The shadow palette keeps its colours, so a later set_pale() brings them back.
void setpale(const unsigned char* pal) {
    load_all(pal);
}

void set_pale() {
    load_all(reinterpret_cast<const unsigned char*>(palle));
}

} // namespace intro
