// One model of the VGA in mode 0x13 and text mode: video memory, the DAC with its write index
// and data ports, the pixel mask. Every host reads frames from here, so what is recorded is
// what is shown.
#pragma once

#include "intro/pc/hardware.h"

#include <array>
#include <cstdint>

namespace pc {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

using Palette = std::array<Rgb, 256>;

// A DAC component is six bits; a monitor-faithful eight-bit value repeats the top bits.
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

class Vga {
  public:
    Vga();

    // A BIOS mode set: blank video memory, default palette, DAC index 0, mask 0xFF.
    void set_mode(std::uint8_t mode);
    std::uint8_t mode() const { return mode_; }
    bool graphics() const { return mode_ == 0x13; }

    std::uint8_t* memory() { return memory_.data(); }
    const std::array<std::uint8_t, video_memory_size>& memory_view() const { return memory_; }

    void write_pixel_mask(std::uint8_t v) {
        mask_ = v;
        colours_stale_ = true;
    }
    void write_dac_index(std::uint8_t index);
    // Takes the low six bits; after every third byte the write index moves to the next entry.
    void write_dac_data(std::uint8_t v);

    std::uint8_t pixel_mask() const { return mask_; }
    // Entry e's six-bit components, as the DAC holds them.
    const std::array<std::uint8_t, 768>& dac() const { return dac_; }
    // The 256 colours a monitor shows for indices 0..255: mask applied, widened to eight bits.
    // Worked out again only after the DAC or the mask changed (most presentations change
    // neither).
    Palette palette() const;

  private:
    std::array<std::uint8_t, video_memory_size> memory_{};
    std::array<std::uint8_t, 768> dac_{};
    std::uint8_t mode_ = 3;
    std::uint8_t mask_ = 0xFF;
    std::uint8_t write_index_ = 0;
    std::uint8_t component_ = 0;
    mutable Palette colours_{};
    mutable bool colours_stale_ = true;
};

} // namespace pc
