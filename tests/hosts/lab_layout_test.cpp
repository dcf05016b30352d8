// The lab's window on the screens it opens on: the size it opens at fits the desktop, and in
// any output the picture and the panel lie inside it, the picture above, the panel scrolling
// only where a picture of 200 rows leaves it no room; --integer-scale's whole multiples hold in
// the lab's picture too.
#include "intro/hosts/window/layout.h"

#include <gtest/gtest.h>

namespace {

constexpr int panel_width = 640;

bool inside(const hosts::Rect& r, int w, int h) {
    return r.x >= 0 && r.y >= 0 && r.x + r.w <= w && r.y + r.h <= h;
}

TEST(LabLayout, TheWindowFitsTheDesktopAndEverythingFitsTheWindow) {
    const struct {
        int desktop_w, desktop_h;
    } desktops[] = {{1366, 768}, {1024, 600}, {1920, 1200}, {800, 480}, {640, 400}, {0, 0}};
    for (const auto& d : desktops) {
        const hosts::WindowSettings options;
        const auto [w, h] =
            hosts::lab_window_size(d.desktop_w, d.desktop_h, panel_width, 100, options);
        if (d.desktop_w > 0) {
            EXPECT_LE(w, d.desktop_w) << d.desktop_w << "x" << d.desktop_h;
            EXPECT_LE(h, d.desktop_h) << d.desktop_w << "x" << d.desktop_h;
        }
        for (const int panel_height : {98, 208, 448}) {
            const auto l = hosts::lab_layout(w, h, panel_width, panel_height, 1000, options);
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + ", panel " +
                         std::to_string(panel_height));
            EXPECT_TRUE(inside(l.picture, w, h));
            EXPECT_TRUE(inside(l.panel, w, h));
            EXPECT_LE(l.picture.y + l.picture.h, l.panel.y) << "the panel under the picture";
            EXPECT_NEAR(double(l.picture.w) / l.picture.h, 4.0 / 3, 0.02);
            if (l.panel_rows < panel_height) {
                EXPECT_LE(l.picture.h, hosts::smallest_lab_picture + 1)
                    << "the panel scrolls only under the smallest picture";
                EXPECT_EQ(l.panel_from, panel_height - l.panel_rows) << "scrolled to its end";
            }
        }
    }
}

TEST(LabLayout, WholeMultiplesHoldInTheLabsPicture) {
    hosts::WindowSettings options;
    options.integer_scale = hosts::IntegerScale::both;
    options.square = true;
    for (const auto& [w, h] : {std::pair{1366, 768}, std::pair{1024, 600}, std::pair{700, 500}}) {
        const auto l = hosts::lab_layout(w, h, panel_width, 98, 0, options);
        EXPECT_EQ(l.picture.w % 320, 0) << w << "x" << h;
        EXPECT_EQ(l.picture.h % 200, 0) << w << "x" << h;
        EXPECT_EQ(l.picture.w / 320, l.picture.h / 200);
        EXPECT_TRUE(inside(l.panel, w, h));
    }
}

} // namespace
