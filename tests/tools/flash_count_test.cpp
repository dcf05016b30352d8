// The flash counter on small screens whose flashes are known: how many changes count, when a
// change is too small, too bright or too slow to count, how large an area must change together,
// and when a change involves a saturated red.
#include "tools/flash_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// 32x20 at 4:3 and 10 screens a second: a field of 11x7, more than 17 pixels flashing fail.
constexpr int width = 32, height = 20;
constexpr double rate = 10;

constexpr pc::Rgb black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0};

// A screen from a rule for each pixel's colour at screen `n`.
using Picture = std::function<pc::Rgb(int n, int x, int y)>;

tools::FlashReport count(const Picture& picture, int screens) {
    tools::FlashCounter counter(tools::field_at_4_3(width, height, rate));
    std::vector<pc::Rgb> screen(static_cast<std::size_t>(width) * height);
    for (int n = 0; n < screens; ++n) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                screen[static_cast<std::size_t>(y) * width + x] = picture(n, x, y);
        counter.add(screen.data());
    }
    return counter.report();
}

const tools::FlashSecond& worst(const std::vector<tools::FlashSecond>& seconds) {
    return *std::max_element(seconds.begin(), seconds.end(),
                             [](const auto& a, const auto& b) { return a.changes < b.changes; });
}

// Inside a w x h block at the top left, colours a and b taking turns every `every` screens.
Picture block(int w, int h, pc::Rgb a, pc::Rgb b, int every = 1) {
    return [=](int n, int x, int y) {
        if (x >= w || y >= h) return black;
        return (n / every) % 2 == 0 ? a : b;
    };
}

// The first `count` pixels, row by row, of a 9-pixel-wide patch at the top left (18 fill two
// rows, well inside one field), black and white taking turns.
Picture patch(int count) {
    return [=](int n, int x, int y) {
        if (x >= 9 || y * 9 + x >= count) return black;
        return n % 2 == 0 ? black : white;
    };
}

TEST(FlashCount, TheFieldIsTheTenDegreeViewOfTheScreenAt4To3) {
    const tools::FlashField show = tools::field_at_4_3(320, 200, 70.086);
    EXPECT_EQ(show.field_width, 107);
    EXPECT_EQ(show.field_height, 67);
    EXPECT_EQ(show.area_limit, 1776);
    EXPECT_EQ(show.screens_a_second, 71);
    const tools::FlashField small = tools::field_at_4_3(width, height, rate);
    EXPECT_EQ(small.field_width, 11);
    EXPECT_EQ(small.field_height, 7);
    EXPECT_EQ(small.area_limit, 17);
    EXPECT_EQ(small.screens_a_second, 10);
}

TEST(FlashCount, ChangesThatCountInOneSecond) {
    const pc::Rgb grey100{100, 100, 100}, grey110{110, 110, 110}, grey220{220, 220, 220},
        grey240{240, 240, 240}, dark_red{60, 0, 0}, orange{255, 160, 0};
    struct Case {
        std::string what;
        Picture picture;
        int general, red; // changes in the worst second of 10 screens
    };
    // Every other pixel of rows 0 and 10: at most 6 of them in any 11x7 field.
    const Picture spread = [](int n, int x, int y) {
        return (y == 0 || y == 10) && x % 2 == 0 && n % 2 == 1 ? white : black;
    };
    const std::vector<Case> cases = {
        {"the whole screen black and white at 5 Hz", block(width, height, black, white), 9, 0},
        {"a field's 17 pixels are not enough", patch(17), 0, 0},
        {"18 are", patch(18), 9, 0},
        {"18 in a 3x6 block too", block(3, 6, black, white), 9, 0},
        {"but not 32 spread wider than a field", spread, 0, 0},
        {"every third screen: 3 changes, one flash", block(width, height, black, white, 3), 3, 0},
        {"a step of luminance under 0.1", block(width, height, grey100, grey110), 0, 0},
        {"the darker side at 0.72", block(width, height, grey220, white), 9, 0},
        {"the darker side above 0.8", block(width, height, grey240, white), 0, 0},
        {"saturated red and black", block(width, height, black, red), 9, 9},
        {"a red too dark to count", block(width, height, black, dark_red), 0, 0},
        {"orange is no saturated red", block(width, height, black, orange), 9, 0},
    };
    for (const Case& c : cases) {
        const tools::FlashReport report = count(c.picture, 10);
        ASSERT_EQ(report.general.size(), 1u) << c.what;
        EXPECT_EQ(report.general[0].changes, c.general) << c.what;
        EXPECT_EQ(report.red[0].changes, c.red) << c.what;
    }
}

TEST(FlashCount, AFadeIsOneChangeHoweverManyScreensItTakes) {
    // Up from black to white in ten steps, then down again, whole screen.
    const Picture fade = [](int n, int, int) {
        const int level = n <= 10 ? n * 25 : (20 - n) * 25;
        const auto v = static_cast<std::uint8_t>(level);
        return pc::Rgb{v, v, v};
    };
    tools::FlashCounter counter(tools::field_at_4_3(width, height, 21));
    std::vector<pc::Rgb> screen(static_cast<std::size_t>(width) * height);
    for (int n = 0; n <= 20; ++n) {
        std::fill(screen.begin(), screen.end(), fade(n, 0, 0));
        counter.add(screen.data());
    }
    EXPECT_EQ(counter.report().general.at(0).changes, 2);
}

TEST(FlashCount, PixelsChangingAtDifferentScreensDoNotAddUp) {
    // A bar of 18 pixels whose halves flash in turn: 9 change at each screen, never 18.
    const Picture halves = [](int n, int x, int y) {
        if (y > 0 || x >= 18) return black;
        const bool left = x < 9;
        return ((n + (left ? 0 : 1)) / 2) % 2 == 0 ? black : white;
    };
    const tools::FlashReport report = count(halves, 10);
    EXPECT_EQ(report.general.at(0).changes, 0);
}

TEST(FlashCount, TheWorstSecondIsFoundWhereItIsAndSaysWhere) {
    // Still for 20 screens, a 6x4 block at (20, 10) strobing for 10, still again for 20.
    const Picture late = [](int n, int x, int y) {
        const bool inside = x >= 20 && x < 26 && y >= 10 && y < 14;
        if (!inside || n < 20 || n >= 30) return black;
        return n % 2 == 0 ? white : black;
    };
    const tools::FlashReport report = count(late, 50);
    ASSERT_EQ(report.general.size(), 41u); // a second may start at screens 0 to 40
    const tools::FlashSecond& s = worst(report.general);
    EXPECT_EQ(s.first, 20);
    EXPECT_EQ(s.changes, 10); // white at 20, black at 21, ..., black at 29
    EXPECT_EQ(s.flashes(), 5);
    EXPECT_TRUE(s.fails());
    EXPECT_EQ(s.field_area, 24);
    EXPECT_EQ(s.area, 24);
    EXPECT_LE(s.field_x, 20);
    EXPECT_GT(s.field_x + 11, 25);
    EXPECT_LE(s.field_y, 10);
    EXPECT_GT(s.field_y + 7, 13);
    EXPECT_EQ(report.general.front().changes, 0);
    EXPECT_EQ(report.general.back().changes, 0);
}

} // namespace
