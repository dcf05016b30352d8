// A GIF file made whole in memory, without a library: the page's (whose browser build has no
// giflib) and the same frames as the program's writer, each still as gif_frame() plans it,
// looping for ever.
#pragma once

#include "intro/hosts/common/animation.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace hosts {

class GifFile {
  public:
    // A picture of 320x200 screen pixels, each scale_x by scale_y of the picture's.
    GifFile(int scale_x, int scale_y);
    // Adds the still after `before` (null for the first).
    void add(const Still* before, const Still& still);
    // The file, its trailer added.
    std::vector<std::uint8_t>& finish();

  private:
    void compress(const GifFrame& f);
    int scale_x_, scale_y_;
    std::vector<std::uint8_t> bytes_;
    // LZW's table: the code of each string coded so far followed by a byte, by (code, byte),
    // -1 where there is none; and the entries set, to clear them again.
    std::vector<std::int16_t> table_;
    std::vector<int> made_;
};

} // namespace hosts
