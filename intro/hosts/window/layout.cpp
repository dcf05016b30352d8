// The window's placements, from the output's size alone.
#include "intro/hosts/window/layout.h"

#include "intro/pc/hardware.h"

#include <algorithm>
#include <cmath>

namespace hosts {
namespace {

using pc::screen_height;
using pc::screen_width;

constexpr int default_width = 960;

// The largest rectangle of shape w_shape:h_shape inside an output of w x h pixels, centred.
Rect fit(int w, int h, int w_shape, int h_shape) {
    int shown_w = w;
    int shown_h = w * h_shape / w_shape;
    if (shown_h > h) {
        shown_h = h;
        shown_w = h * w_shape / h_shape;
    }
    return {(w - shown_w) / 2, (h - shown_h) / 2, shown_w, shown_h};
}

// Whole multiples of the screen's pixels, a across and b down, that fit w x h: the tallest b
// whose nearest width to the pixels' 5:6 shape (5x6 exactly) fits; a = b with square pixels.
// 0x0 when not even one does.
std::pair<int, int> whole_multiples(int w, int h, bool square) {
    const int most_a = w / screen_width;
    const int most_b = h / screen_height;
    if (most_a < 1 || most_b < 1) return {0, 0};
    if (square) return {std::min(most_a, most_b), std::min(most_a, most_b)};
    auto error = [](int a, int b) { return std::abs(std::log(double(b) / a / 1.2)); };
    for (int b = most_b; b > 1; --b) {
        int a = std::max(1, b * 5 / 6);
        if (error(a + 1, b) < error(a, b)) ++a;
        if (a <= most_a) return {a, b};
    }
    return {1, 1};
}

// Rows a whole number b of pixels high, the tallest that fit w x h with the picture's width
// for its shape (4:3, or 8:5 with square pixels): at 960x720, b = 3 and 800x600. An empty
// rectangle when not even one does.
Rect whole_rows(int w, int h, bool square) {
    for (int b = h / screen_height; b >= 1; --b) {
        const int shown_h = b * screen_height;
        const int shown_w = square ? b * screen_width : (shown_h * 4 + 1) / 3;
        if (shown_w <= w) return {(w - shown_w) / 2, (h - shown_h) / 2, shown_w, shown_h};
    }
    return {};
}

} // namespace

Rect picture_layout(int w, int h, const WindowSettings& options) {
    if (options.integer_scale == IntegerScale::rows) {
        if (Rect r = whole_rows(w, h, options.square); r.w > 0) return r;
    } else if (options.integer_scale == IntegerScale::both) {
        auto [a, b] = whole_multiples(w, h, options.square);
        if (a > 0) {
            int shown_w = a * screen_width;
            int shown_h = b * screen_height;
            return {(w - shown_w) / 2, (h - shown_h) / 2, shown_w, shown_h};
        }
    }
    return options.square ? fit(w, h, screen_width, screen_height) : fit(w, h, 4, 3);
}

LabLayout lab_layout(int w, int h, int panel_width, int panel_height, int panel_scroll,
                     const WindowSettings& options) {
    LabLayout out;
    w = std::max(w, 0);
    h = std::max(h, 0);
    // Twice as large where the output has room for that and a picture of 480 rows.
    if (w >= 2 * panel_width && h - 2 * panel_height >= 480) out.panel_scale = 2;
    const int s = out.panel_scale;
    const int room = std::max(0, h - smallest_lab_picture);
    out.panel_rows = std::clamp(room / s, 0, std::max(panel_height, 0));
    out.panel_from = std::clamp(panel_scroll, 0, std::max(panel_height - out.panel_rows, 0));
    const int band = out.panel_rows * s;
    const Rect area = picture_layout(w, h - band, options);
    const int top = std::max(0, (h - area.h - band) / 2);
    out.picture = {area.x, top, area.w, area.h};
    const int panel_w = std::min(w, panel_width * s);
    out.panel = {(w - panel_w) / 2, top + area.h, panel_w, band};
    return out;
}

std::pair<int, int> lab_window_size(int usable_w, int usable_h, int panel_width, int panel_room,
                                    const WindowSettings& options) {
    const int shape_h = options.square ? screen_height : screen_width * 3 / 4;
    int avail_w = usable_w > 0 ? usable_w * 9 / 10 : 1 << 20;
    int avail_h = usable_h > 0 ? usable_h * 9 / 10 : 1 << 20;
    int picture_w = default_width;
    int picture_h = default_width * shape_h / screen_width;
    const int picture_room = std::max(smallest_lab_picture, avail_h - panel_room);
    if (picture_h > picture_room) {
        picture_w = picture_w * picture_room / picture_h;
        picture_h = picture_room;
    }
    if (picture_w > avail_w) {
        picture_h = picture_h * avail_w / picture_w;
        picture_w = avail_w;
    }
    const int w = std::min(std::max(picture_w, panel_width), std::max(avail_w, picture_w));
    const int h = std::min(picture_h + panel_room, std::max(avail_h, picture_h));
    return {w, h};
}

} // namespace hosts
