// The window's screenshots (F12): the frame on the screen as screenshot-0001.png, ... in the
// current directory, the first number free, never replacing a file.
#pragma once

#include "intro/pc/frame.h"

#include <cstdint>
#include <vector>

namespace hosts {

class Screenshots {
  public:
    // As it looks, at 4:3 with square pixels (each pixel 5x6, 1600x1200); `exact`: the
    // frame's own 320x200 indices with their 5:6 shape, as --frames writes it. A line on
    // stderr says which file holds it, or why there is none; the show goes on whatever happens.
    void take(const pc::Frame& frame, bool exact);

  private:
    int next_ = 1;
    std::vector<std::uint8_t> shot_; // a screenshot's pixels at 4:3
};

} // namespace hosts
