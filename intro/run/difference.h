// How a step changed the frame buffer, a pixel at a time, as indices of their own: what the
// lab's difference view and the pictures of how a frame is made both show.
#pragma once

#include "intro/pc/vga.h"

#include <cstdint>

namespace run {

// 0 unchanged, 1..126 brighter by that many steps (126: 126 or more), 127..252 darker by
// 1..126.
std::uint8_t difference_index(int delta);
// Black for unchanged, green for brighter, blue for darker; one step is dim, a change of
// 126 or more full, on a scale of doublings. Then grey, and white for text.
pc::Palette difference_palette();
inline constexpr std::uint8_t difference_grey = 253;
inline constexpr std::uint8_t difference_white = 255;

} // namespace run
