// The DAC conventions, the fixed colour ramps, the shadow palette and the palette fades.
#pragma once

#include <cstdint>

namespace intro {

// The shadow palette: 256 entries of red, green, blue, six bits each, in DAC order.
extern signed char palle[768];

// The fire ramp, black through red and yellow to white; the only ramp the show loads.
void tulli2();
// Black to red to yellow in two segments; writes palle entries 0..128.
void tulli();
// Red ramp e/4 into the DAC and palle.
void palered();
// Blue ramp e/4 into the DAC and palle.
void paleblue();
// Loads all 256 entries from a caller's array in palle's layout.
void setpale(const unsigned char* pal);
// Loads all 256 entries from palle.
void set_pale();

// 64 uploads, one per retrace, each component stepping down to 0; pal ends all 0.
void fade_to_black(signed char* pal);
// 64 uploads, a retrace before every second, each component stepping up to 63; pal ends all 63.
void fade_to_white(signed char* pal);

} // namespace intro
