// The VGA model: DAC streaming rules and the BIOS default palette of mode 0x13.
#include "intro/pc/vga.h"

namespace pc {
namespace {

// The BIOS loads this at every mode set: 16 text colours, 16 greys, then 216 hues in three
// intensities and three saturations, then black.
std::array<std::uint8_t, 768> default_dac() {
    std::array<std::uint8_t, 768> dac{};
    auto set = [&dac](int e, int r, int g, int b) {
        dac[3 * e] = static_cast<std::uint8_t>(r);
        dac[3 * e + 1] = static_cast<std::uint8_t>(g);
        dac[3 * e + 2] = static_cast<std::uint8_t>(b);
    };
    for (int e = 0; e < 16; ++e) {
        int lo = (e & 8) ? 21 : 0;
        int hi = (e & 8) ? 63 : 42;
        int r = (e & 4) ? hi : lo, g = (e & 2) ? hi : lo, b = (e & 1) ? hi : lo;
        if (e == 6) g = 21; // brown, not dark yellow
        set(e, r, g, b);
    }
    constexpr int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int e = 0; e < 16; ++e) set(16 + e, greys[e], greys[e], greys[e]);
    // Each block walks the colour wheel in 24 steps between a low and a high level.
    constexpr int levels[9][2] = {{0, 63},  {31, 63}, {45, 63}, {0, 28}, {14, 28},
                                  {20, 28}, {0, 16},  {8, 16},  {11, 16}};
    int e = 32;
    for (const auto& lv : levels) {
        int lo = lv[0], hi = lv[1];
        int step[5];
        // Quarter steps rounded to the nearest level, a half downwards: 0, 16, 31, 47, 63.
        for (int i = 0; i < 5; ++i) step[i] = (4 * lo + (hi - lo) * i + 1) / 4;
        for (int k = 0; k < 24; ++k) {
            int seg = k / 4, pos = k % 4;
            int up = step[pos], down = step[4 - pos];
            int r = lo, g = lo, b = lo;
            switch (seg) {
            case 0: // blue to magenta
                r = up, b = hi;
                break;
            case 1: // magenta to red
                r = hi, b = down;
                break;
            case 2: // red to yellow
                r = hi, g = up;
                break;
            case 3: // yellow to green
                r = down, g = hi;
                break;
            case 4: // green to cyan
                g = hi, b = up;
                break;
            default: // cyan to blue
                g = down, b = hi;
                break;
            }
            set(e++, r, g, b);
        }
    }
    return dac; // entries 248..255 stay black
}

} // namespace

Vga::Vga() {
    set_mode(3);
}

void Vga::set_mode(std::uint8_t mode) {
    mode_ = mode;
    memory_.fill(0);
    dac_ = default_dac();
    mask_ = 0xFF;
    write_index_ = 0;
    component_ = 0;
    colours_stale_ = true;
}

void Vga::write_dac_index(std::uint8_t index) {
    write_index_ = index;
    component_ = 0;
}

void Vga::write_dac_data(std::uint8_t v) {
    dac_[3 * write_index_ + component_] = v & 0x3F;
    colours_stale_ = true;
    if (++component_ == 3) {
        component_ = 0;
        ++write_index_; // wraps from 255 to 0, as the hardware does
    }
}

Palette Vga::palette() const {
    if (colours_stale_) {
        for (int i = 0; i < 256; ++i) {
            int e = i & mask_;
            colours_[i] = {dac_to_8bit(dac_[3 * e]), dac_to_8bit(dac_[3 * e + 1]),
                           dac_to_8bit(dac_[3 * e + 2])};
        }
        colours_stale_ = false;
    }
    return colours_;
}

} // namespace pc
