// The stills of an animated picture: which presentations it keeps, the merging of equal ones,
// and the delays rounded so that they add up to the whole.
#include "intro/hosts/common/animation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Presented {
    long long refresh;
    int colour; // of every pixel: index 1, this colour in the palette
};

pc::Frame frame_of(const Presented& p, std::vector<std::uint8_t>& pixels) {
    pixels.assign(pc::video_memory_size, 1);
    pc::Frame f;
    f.pixels = pixels.data();
    f.refresh = p.refresh;
    f.palette[1] = {std::uint8_t(p.colour), 0, 0};
    return f;
}

TEST(Animation, KeepsWhatTheMonitorShowedMergingEqualStills) {
    const struct {
        const char* what;
        int every;
        std::vector<Presented> presented;
        std::vector<std::vector<long long>> stills; // each one's colour, start and end
    } cases[] = {
        {"one a refresh", 1, {{10, 1}, {11, 2}, {12, 3}}, {{1, 0, 1}, {2, 1, 2}, {3, 2, 3}}},
        {"equal colours merged, times added",
         1,
         {{10, 1}, {11, 1}, {13, 2}},
         {{1, 0, 3}, {2, 3, 4}}},
        {"replaced before its refresh: dropped",
         1,
         {{10, 1}, {11, 2}, {11, 3}, {12, 4}},
         {{1, 0, 1}, {3, 1, 2}, {4, 2, 3}}},
        {"every second, each until the next kept",
         2,
         {{10, 1}, {11, 2}, {12, 3}, {13, 4}},
         {{1, 0, 2}, {3, 2, 4}}},
        {"every second, an odd count", 2, {{10, 1}, {11, 2}, {12, 3}}, {{1, 0, 2}, {3, 2, 3}}},
        {"every second, merged",
         2,
         {{10, 1}, {11, 2}, {12, 1}, {13, 5}, {14, 7}},
         {{1, 0, 4}, {7, 4, 5}}},
    };
    for (const auto& c : cases) {
        hosts::StillCollector collector(c.every);
        std::vector<std::uint8_t> pixels;
        for (const Presented& p : c.presented) collector.add(frame_of(p, pixels));
        const std::vector<hosts::Still>& stills = collector.finish();
        std::vector<std::vector<long long>> got;
        for (const hosts::Still& s : stills) got.push_back({s.palette[1].r, s.start, s.end});
        EXPECT_EQ(got, c.stills) << c.what;
    }
}

TEST(Animation, DelaysAreTheRoundedEndLessTheRoundedStart) {
    // A refresh is 14.268 ms: 14, 15, 14... in milliseconds, adding up to the whole rounded.
    std::vector<long long> ms;
    long long total = 0;
    for (long long t = 0; t < 7; ++t) {
        const hosts::Still s{{}, {}, t, t + 1};
        ms.push_back(hosts::delay_in_units(s, 1000));
        total += ms.back();
    }
    EXPECT_EQ(ms, (std::vector<long long>{14, 15, 14, 14, 14, 15, 14}));
    EXPECT_EQ(total, hosts::in_units(7, 1000));
    // Two refreshes are 2.85 hundredths: 3 or 2 in a GIF, never less than 2 (one refresh
    // alone, a range's last, is raised to 2).
    EXPECT_EQ(hosts::gif_delay({{}, {}, 0, 2}), 3);
    EXPECT_EQ(hosts::gif_delay({{}, {}, 2, 4}), 3);
    EXPECT_EQ(hosts::gif_delay({{}, {}, 6, 8}), 2);
    EXPECT_EQ(hosts::gif_delay({{}, {}, 0, 1}), 2);
}

} // namespace
