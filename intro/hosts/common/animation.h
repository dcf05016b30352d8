// The stills of an animated picture (APNG, WebP, GIF): which presentations it keeps, each
// merged with the equal ones after it, and the time each stays, in the refreshes of the
// monitor and in the units each format counts in. No library: the program's writers and the
// page's share it, so that both make the same frames and delays of the same range.
#pragma once

#include "intro/pc/frame.h"

#include <cstdint>
#include <vector>

namespace hosts {

// One frame of the picture: the colours of a presentation and when it stays, in refreshes from
// the range's first presentation.
struct Still {
    std::vector<std::uint8_t> pixels; // 320x200 colour indices
    pc::Palette palette;
    long long start = 0, end = 0;
};

// The presentations of a range as stills. Each keeps what the monitor showed: a presentation
// that the next replaced before its refresh came is dropped (as the videos drop it). With
// `every` 2 only every second presentation is kept, from the range's first, and stays until
// the next kept one comes. A still equal in colour to the one before it is merged into it.
class StillCollector {
  public:
    explicit StillCollector(int every = 1) : every_(every) {}

    // Takes a presentation of 320x200 pixels. Throws std::bad_alloc when memory runs out.
    void add(const pc::Frame& frame);
    // The stills, the last lasting one refresh past its presentation, as mode 3 follows at
    // once. Before it, none.
    std::vector<Still>& finish();
    long presentations() const { return taken_ + (pending_ ? 1 : 0); }

  private:
    void commit();
    int every_;
    bool pending_ = false;
    Still next_; // presented, not yet known to have reached the monitor
    long long first_refresh_ = 0;
    long taken_ = 0; // presentations that reached the monitor
    std::vector<Still> stills_;
};

// Whether two stills show the same colours in every pixel.
bool same_colours(const Still& a, const Still& b);

// A time in refreshes as a whole number of 1/`units` s, rounded to the nearest (a half up).
long long in_units(long long refreshes, long long units);

// A still's delay in 1/`units` s: its end rounded less its start rounded, so that the delays
// add up to the whole's length rounded once.
inline long long delay_in_units(const Still& s, long long units) {
    return in_units(s.end, units) - in_units(s.start, units);
}

// Browsers play a GIF delay of 1/100 s or less as 1/10 s: a GIF keeps every second
// presentation, and no delay is shorter than this.
constexpr int gif_every = 2;
constexpr long long gif_shortest_delay = 2;

// A GIF still's delay in hundredths.
long long gif_delay(const Still& s);

// The box of screen pixels whose colour differs between two stills: all of `b` without `a`.
struct ScreenBox {
    int x = 0, y = 0, width = pc::screen_width, height = pc::screen_height;
};
ScreenBox changed_box(const Still* a, const Still& b);

// One GIF frame as the program's writer and the page's make it: the box that changed since
// the still before (all of the first), a palette of just the colours the still has there, its
// size a power of two, and the box's pixels as indices into it, those whose colour stays
// transparent where the palette has a slot free for them.
struct GifFrame {
    ScreenBox box;
    std::vector<pc::Rgb> colours; // 1 << bits of them, the unused black
    int bits = 1;
    int transparent = -1;              // the slot of the pixels left as they were, -1 for none
    std::vector<std::uint8_t> indices; // box.width x box.height screen pixels, row after row
    int delay = gif_shortest_delay;    // in hundredths
};
GifFrame gif_frame(const Still* before, const Still& still);

} // namespace hosts
