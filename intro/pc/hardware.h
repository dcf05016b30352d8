// The numbers of the PC the show was made for: the mode 0x13 screen, the VGA ports it drives,
// the refresh rate. The effect code and the PC model share them; hosts get sizes from frames.
#pragma once

#include <cstdint>

namespace pc {

constexpr int screen_width = 320;
constexpr int screen_height = 200;
constexpr int video_memory_size = screen_width * screen_height;

// VGA ports the show drives.
constexpr std::uint16_t port_pixel_mask = 0x3C6;
constexpr std::uint16_t port_dac_write_index = 0x3C8;
constexpr std::uint16_t port_dac_data = 0x3C9;
constexpr std::uint16_t port_input_status = 0x3DA; // bit 3: vertical retrace in progress
constexpr std::uint8_t status_retrace = 0x08;

// VGA mode 0x13 refreshes at 25.175 MHz / (800 x 449 clocks) = 70.086 Hz.
constexpr long refresh_rate_numerator = 125875;
constexpr long refresh_rate_denominator = 1796;
constexpr double refresh_hz =
    static_cast<double>(refresh_rate_numerator) / refresh_rate_denominator;

} // namespace pc
