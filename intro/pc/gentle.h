// The gentle way of watching: the colours a presentation is shown in, softened so that no
// quarter of the screen (nor the whole) changes its mean relative luminance by 0.1 or more
// from one presentation to any of the next three. Only colours change: the indices stay the
// show's, and a presentation that needs no softening keeps the DAC's colours bit for bit.
#pragma once

#include "intro/pc/vga.h"

#include <array>
#include <cstdint>

namespace pc {

// The four fixed 160x100 quarters of the screen: top left, top right, bottom left, bottom right.
using Quarters = std::array<double, 4>;

// Relative luminance of an 8-bit sRGB colour, 0 (black) to 1 (white).
double relative_luminance(Rgb c);

// The mean relative luminance of each quarter of a 320x200 screen of indices through `palette`.
Quarters quarter_luminance(const std::uint8_t* pixels, const Palette& palette);

// How far apart two screens are: the largest change of a quarter's mean (the whole screen's
// mean is theirs, so it never changes by more).
double luminance_change(const Quarters& a, const Quarters& b);

// A step is never this much or more, however a door shows the presentations: a screen that
// shows every second or third one (a 60 Hz display, a page's animation frames) included.
inline constexpr double gentle_limit = 0.1;
inline constexpr int gentle_reach = 3; // presentations apart that are held to the limit

// Follows the presentations of one display mode as they are shown, each in the colours chosen
// for it. What it chooses for a presentation depends only on the presentations since the mode
// set, so it is the same however that presentation is reached (played, sought, stepped).
class Gentle {
  public:
    Gentle() { reset(); }

    // A mode set: the screen is black.
    void reset();

    // The colours to show `pixels` (320x200 indices) in, for the DAC's `exact` colours: each
    // component's linear light as c + g x its own, the gain g as near 1 and the lift c as near
    // 0 as the limit allows (the lift lowers the contrast where a gain alone cannot keep a
    // quarter within it). The presentation is then taken as shown in them.
    Palette soften(const std::uint8_t* pixels, const Palette& exact);

  private:
    std::array<Quarters, gentle_reach> recent_{}; // the last presentations as shown, newest first
};

} // namespace pc
