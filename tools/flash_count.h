// Counts flashes in a sequence of screens as the general and red flash thresholds of WCAG 2.3.1
// define them: opposing changes of each pixel's relative luminance (or of its red) strong
// enough to count, gathered over every one-second stretch and weighed by the area that flashes
// within one field of view.
#pragma once

#include "intro/pc/vga.h"

#include <cstdint>
#include <vector>

namespace tools {

// Where a screen of `width` x `height` pixels is seen, and how long a second is in screens.
struct FlashField {
    int width = 0, height = 0;
    // A 10-degree field of view: 341x256 of a 1024x768 screen, so this much of one shown at
    // 4:3, whatever its pixels.
    int field_width = 0, field_height = 0;
    // More than a quarter of the field (0.006 steradian) flashing is too much.
    long area_limit = 0;
    int screens_a_second = 0; // the most screens one second holds
};
// The field for a screen of that size shown at 4:3, refreshed `rate` times a second.
FlashField field_at_4_3(int width, int height, double rate);

// The worst that one second starting at screen `first` holds, for one kind of flash.
struct FlashSecond {
    long first = 0;
    // The most opposing changes one field went through with more than area_limit of its
    // pixels changing together, in the same direction at the same refresh: 2 are one flash,
    // so more than 7 fail.
    int changes = 0;
    int field_x = 0, field_y = 0; // that field's top left corner
    long field_area = 0;          // the most of its pixels that changed together
    long area = 0;                // the most of the whole screen that changed with them
    int flashes() const { return changes / 2; }
    bool fails() const { return flashes() > 3; }
};

struct FlashReport {
    // One a second of the screens, for each screen a second can start at.
    std::vector<FlashSecond> general, red;
};

// Fed the screens in order, one a refresh; reports when all are in.
class FlashCounter {
  public:
    explicit FlashCounter(const FlashField& field);

    // width x height colours, row-major.
    void add(const pc::Rgb* screen);
    FlashReport report() const;
    long screens() const { return screens_; }

  private:
    // One pixel's changes so far: the extremes since its last counted change.
    struct Track {
        float low = 0, high = 0;
        bool high_red = false; // the brighter extreme is a saturated red
        std::int8_t direction = 0;
        bool started = false;
    };
    // A field's pixels changing together at one refresh, up (1) or down (-1).
    struct Change {
        long screen;
        std::int8_t direction;
        long area, screen_area;
    };
    struct Kind {
        std::vector<Track> tracks;
        std::vector<std::vector<Change>> fields; // one list a field position
    };
    void gather(Kind& kind, const std::vector<std::int8_t>& directions);
    std::vector<FlashSecond> seconds(const Kind& kind) const;

    FlashField field_;
    Kind general_, red_;
    long screens_ = 0;
};

} // namespace tools
