// The gentle colours: a calm screen keeps the DAC's colours bit for bit; flashes, strobes and
// a quarter that jumps are held to the limit over every reach a door may skip; a lasting
// change still arrives; and the same presentations since a mode set give the same colours.
#include "intro/pc/gentle.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Screen = std::vector<std::uint8_t>;

// The fire ramp's shape in eight bits: black, red, yellow, white as the index rises.
pc::Palette fire() {
    pc::Palette p{};
    for (int i = 0; i < 256; ++i) {
        const auto up = [](int n) { return static_cast<std::uint8_t>(n * 255 / 63); };
        if (i < 128)
            p[std::size_t(i)] = {up(i / 2), 0, 0};
        else if (i < 192)
            p[std::size_t(i)] = {255, up(i - 128), 0};
        else
            p[std::size_t(i)] = {255, 255, up(i - 192)};
    }
    return p;
}

Screen filled(std::uint8_t index) {
    return Screen(std::size_t(pc::video_memory_size), index);
}

// `index` in the top left quarter, 0 elsewhere.
Screen corner(std::uint8_t index) {
    Screen s = filled(0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) s[std::size_t(y) * 320 + std::size_t(x)] = index;
    return s;
}

// Every presentation's quarters as shown, the black of the mode set first.
std::vector<pc::Quarters> shown(pc::Gentle& gentle, const std::vector<Screen>& screens,
                                const pc::Palette& palette) {
    std::vector<pc::Quarters> out{pc::Quarters{}};
    for (const Screen& s : screens)
        out.push_back(pc::quarter_luminance(s.data(), gentle.soften(s.data(), palette)));
    return out;
}

// The largest change between presentations up to the gentle reach apart.
double largest_step(const std::vector<pc::Quarters>& q) {
    double most = 0;
    for (std::size_t i = 1; i < q.size(); ++i)
        for (std::size_t k = 1; k <= std::size_t(pc::gentle_reach) && k <= i; ++k)
            most = std::max(most, pc::luminance_change(q[i - k], q[i]));
    return most;
}

TEST(Gentle, ACalmScreenKeepsTheDacsColoursBitForBit) {
    pc::Gentle gentle;
    const pc::Palette palette = fire();
    // A slow rise through the dark reds, each step far under the limit.
    for (int i = 0; i < 60; ++i) {
        const Screen s = corner(static_cast<std::uint8_t>(i));
        EXPECT_EQ(gentle.soften(s.data(), palette), palette) << i;
    }
}

TEST(Gentle, FlashesAndStrobesStayUnderTheLimitAtEveryReach) {
    const Screen black = filled(0), white = filled(255), mid = filled(150);
    const struct {
        const char* name;
        std::vector<Screen> screens;
    } cases[] = {
        {"the show's white flash", {corner(40), corner(40), white, black, corner(60), corner(60)}},
        {"a strobe", {white, black, white, black, white, black, white, black, white, black}},
        {"one quarter flashing", {corner(255), black, corner(255), black, corner(255), black}},
        {"white held after black", std::vector<Screen>(40, white)},
        {"a grey held, then gone", {mid, mid, mid, mid, mid, black, black, black, black}},
    };
    for (const auto& c : cases) {
        pc::Gentle gentle;
        const auto q = shown(gentle, c.screens, fire());
        EXPECT_LT(largest_step(q), pc::gentle_limit) << c.name;
    }
}

TEST(Gentle, ALastingChangeStillArrives) {
    pc::Gentle gentle;
    const Screen white = filled(255);
    const auto q = shown(gentle, std::vector<Screen>(60, white), fire());
    // Under a third of the limit a presentation: from black to white in 34 or more.
    EXPECT_LT(q[30][0], 0.95);
    for (const double quarter : q.back()) EXPECT_NEAR(quarter, 1.0, 1e-9) << "white at last";
}

TEST(Gentle, TheSamePresentationsSinceAModeSetGiveTheSameColours) {
    const std::vector<Screen> screens = {filled(255), filled(0), corner(200), filled(90)};
    pc::Gentle once, again;
    std::vector<pc::Palette> first;
    first.reserve(screens.size());
    for (const Screen& s : screens) first.push_back(once.soften(s.data(), fire()));
    // Whatever came before the mode set is forgotten.
    for (int i = 0; i < 5; ++i) again.soften(filled(255).data(), fire());
    again.reset();
    for (std::size_t i = 0; i < screens.size(); ++i)
        EXPECT_EQ(again.soften(screens[i].data(), fire()), first[i]) << i;
    EXPECT_NE(first[0], fire()) << "the flash is softened";
}

} // namespace
