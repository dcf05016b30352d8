// Palette fades: whole-DAC uploads from a palette array stepping towards black or white.
#include "intro/palette/palette.h"

#include "intro/pc/pc.h"
#include "intro/video/video.h"

namespace intro {

// Each byte is sent before it is changed, so the first upload is the array as passed in.
void fade_to_black(signed char* pal) {
    for (int j = 0; j < 64; ++j) {
        pc::outp(pc::port_dac_write_index, 0);
        wvr();
        for (int i = 0; i < 768; ++i) {
            pc::outp(pc::port_dac_data, static_cast<std::uint8_t>(pal[i]));
            if (pal[i] > 0) --pal[i];
        }
    }
}

// The retrace wait comes before the even steps only: 32 retraces for 64 uploads.
void fade_to_white(signed char* pal) {
    for (int j = 0; j < 64; ++j) {
        pc::outp(pc::port_dac_write_index, 0);
        if (j % 2 == 0) wvr();
        for (int i = 0; i < 768; ++i) {
            pc::outp(pc::port_dac_data, static_cast<std::uint8_t>(pal[i]));
            if (pal[i] < 63) ++pal[i];
        }
    }
}

} // namespace intro
