// Where the window puts what it shows: the picture at its shape (4:3, or 8:5 with square
// pixels), whole multiples where --integer-scale asks for them, and in the lab the panel
// under it. Plain arithmetic on sizes, free of SDL, so that the tests can check every screen.
#pragma once

#include "intro/hosts/window/options.h"

#include <utility>

namespace hosts {

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// Where the picture goes in an output of w x h pixels. The text screen goes in the same place.
Rect picture_layout(int w, int h, const WindowSettings& options);

// The lab's picture and its panel in an output of w x h pixels. The panel is drawn at whole
// multiples of its pixels (`panel_scale`), as wide as it is or as the output when that is
// narrower; the picture takes what is left above it, down to `smallest_lab_picture` rows, and
// where the whole panel does not fit under that the panel shows only its first rows from
// `panel_from` on (the rest scrolls).
struct LabLayout {
    Rect picture;
    Rect panel;          // where the panel's rows panel_from.. are drawn
    int panel_from = 0;  // the first of the panel's rows shown
    int panel_rows = 0;  // how many of them
    int panel_scale = 1; // output pixels a panel pixel across and down
};
inline constexpr int smallest_lab_picture = 200;
LabLayout lab_layout(int w, int h, int panel_width, int panel_height, int panel_scroll,
                     const WindowSettings& options);

// The lab's window when it opens on a desktop of usable_w x usable_h (0x0: not known): the
// picture as large as the normal window's, smaller where the picture and `panel_room` rows of
// panel under it would not fit, and never narrower than the panel.
std::pair<int, int> lab_window_size(int usable_w, int usable_h, int panel_width, int panel_room,
                                    const WindowSettings& options);

} // namespace hosts
