// The passes on small fixtures that show their sweep order, and the fast passes against the
// plain loops on many random frames, spare bytes included: the sweeps on SSE2's lanes and on
// AVX2's where the CPU has it.
#include "intro/driver/passes.h"

#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include "show_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using intro::dbuf;

// The passes under test: the ones the show runs, on the lanes given, and the plain loops that
// define them.
struct Passes {
    // Becomes the suffix of the test names, so it has to be unique and made of letters, digits and
    // underscores, as GoogleTest asks.
    std::string name;
    // The limit SetUp() puts on the sweeps before each test body.
    intro::Lanes lanes;
    void (*text_over)();
    void (*smooth3_bright)();
    void (*smooth3_pair)();
    void (*smooth5_rise)();
    void (*darken)(std::int16_t);
    void (*blur)();
    void (*palep)();
    void (*reveal_step)(std::uint16_t);
};

const Passes fast{"fast",
                  intro::Lanes::avx2,
                  intro::text_over,
                  intro::smooth3_bright,
                  intro::smooth3_pair,
                  intro::smooth5_rise,
                  intro::darken,
                  intro::blur,
                  intro::palep,
                  intro::reveal_step};
// The same functions as `fast`; only the lane limit differs. It copies `fast`, so it has to stay
// below it: globals of one source file are initialised in the order they are defined.
const Passes fast_sse2 = [] {
    Passes p = fast;
    p.name = "fast_sse2";
    p.lanes = intro::Lanes::sse2;
    return p;
}();
const Passes plain{"plain",
                   intro::Lanes::avx2,
                   intro::plain::text_over,
                   intro::plain::smooth3_bright,
                   intro::plain::smooth3_pair,
                   intro::plain::smooth5_rise,
                   intro::plain::darken,
                   intro::plain::blur,
                   intro::plain::palep,
                   intro::plain::reveal_step};

// Fills the spare bytes as well as the picture, so a pass that writes past byte 63999 leaves a
// trace the tests can see.
void fill_frame(std::uint8_t v) {
    std::memset(dbuf, v, intro::dbuf_size);
}

// A copy of all 64005 bytes, spare ones included. Being a copy, it still holds the old frame after
// a later pass has changed dbuf.
std::vector<std::uint8_t> frame() {
    return {dbuf, dbuf + intro::dbuf_size};
}

// Runs each test below once for every set of passes, so the expected numbers bind the plain loops
// and the fast ones alike.
class EachPasses : public ::testing::TestWithParam<Passes> {
  protected:
    void SetUp() override { intro::limit_lanes(GetParam().lanes); }
    // The limit outlives a test, being global, so it is put back to the widest lanes for whatever
    // runs next.
    void TearDown() override { intro::limit_lanes(intro::Lanes::avx2); }
};

TEST_P(EachPasses, TextOverCopiesOnlyNonZeroBytes) {
    std::vector<std::uint8_t> layer(intro::pici_size, 0);
    std::uint8_t* saved = intro::pici;
    // The text layer is a global pointer: it is aimed at a local vector for the two calls and put
    // back before that vector goes away. The first call has an all-zero layer and must leave the
    // frame as it was.
    intro::pici = layer.data();
    fill_frame(200);
    GetParam().text_over();
    EXPECT_EQ(frame(), std::vector<std::uint8_t>(intro::dbuf_size, 200));

    // The first and the last byte of the 50 shown rows: 50 * 320 = 16000, so the last is 15999.
    layer[0] = 128;
    layer[15999] = 7;
    layer[16000] = 9; // beyond the 50 rows: never shown
    GetParam().text_over();
    intro::pici = saved;
    EXPECT_EQ(dbuf[0], 128);
    EXPECT_EQ(dbuf[1], 200);
    EXPECT_EQ(dbuf[15999], 7);
    EXPECT_EQ(dbuf[16000], 200);
}

TEST_P(EachPasses, Smooth3BrightOnZerosRaisesEveryByteFromThree) {
    fill_frame(0);
    GetParam().smooth3_bright();
    // The sweep starts at byte 3 and ends with the picture: bytes 0 to 2 and the spare bytes keep
    // their 0. The ones do not pile up along the way, since (1 + 0 + 0) / 3 + 1 is 1 again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dbuf[i], 0) << i;
    for (int i = 3; i < 64000; ++i) ASSERT_EQ(dbuf[i], 1) << i;
    for (int i = 64000; i < intro::dbuf_size; ++i) EXPECT_EQ(dbuf[i], 0) << i;
}

TEST_P(EachPasses, Smooth3BrightWrapsThree255sToZero) {
    fill_frame(0);
    // Byte 3 is the first one written, and its mean takes in bytes 2 to 4: 765 / 3 + 1 = 256,
    // which is 0 in a byte. Byte 2 is only read.
    dbuf[2] = dbuf[3] = dbuf[4] = 255;
    GetParam().smooth3_bright();
    EXPECT_EQ(dbuf[2], 255);
    EXPECT_EQ(dbuf[3], 0);
}

TEST_P(EachPasses, Smooth3BrightDragsARunRightwardsAndCyclesInside) {
    fill_frame(0);
    std::memset(dbuf + 100, 255, 100);
    GetParam().smooth3_bright();
    for (int i = 3; i <= 98; ++i) ASSERT_EQ(dbuf[i], 1) << i;
    // Each value is (the new byte to the left + the byte itself + the byte to the right) / 3 + 1,
    // rounded down. Byte 99: (1 + 0 + 255) / 3 + 1 = 86; byte 100: (86 + 255 + 255) / 3 + 1 = 199.
    // At byte 105 the left byte has reached 255 and the sum wraps to 0, from where the climb
    // starts again at (0 + 255 + 255) / 3 + 1 = 171.
    const std::uint8_t expected[] = {86, 199, 237, 250, 254, 255, 0, 171, 228, 247, 253, 255, 0};
    for (int k = 0; k < 13; ++k) EXPECT_EQ(dbuf[99 + k], expected[k]) << 99 + k;
    // Inside the run the six-value cycle repeats up to the byte before its last.
    for (int i = 106; i + 6 <= 198; ++i) ASSERT_EQ(dbuf[i], dbuf[i + 6]) << i;
}

TEST_P(EachPasses, Smooth3PairSpreadsOneByteAndCarriesATailToTheEnd) {
    fill_frame(0);
    dbuf[1000] = 255;
    GetParam().smooth3_pair();
    for (int i = 0; i < 998; ++i) ASSERT_EQ(dbuf[i], 0) << i;
    // The values are those of two left-to-right means of three, each rounded up. The first makes
    // 85, 114, 38, 13, 5, 2, 1 from byte 999 on; the second makes 29 of (0 + 0 + 85) / 3 at byte
    // 998, then 76 of (29 + 85 + 114) / 3.
    const std::uint8_t expected[] = {29, 76, 76, 43, 21, 10, 5, 3};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(dbuf[998 + k], expected[k]) << 998 + k;
    // Rounding up keeps the tail alive: the first mean stays at 1, as 1 / 3 rounds up to 1, and
    // the second at 2, as (2 + 1 + 1) / 3 rounds up to 2.
    for (int i = 1006; i <= 63998; ++i) ASSERT_EQ(dbuf[i], 2) << i;
    // The second mean ends at byte 63998, so this byte and the next show the first mean's 1.
    EXPECT_EQ(dbuf[63999], 1);
    EXPECT_EQ(dbuf[64000], 1); // spare byte, written
    EXPECT_EQ(dbuf[64001], 0); // spare byte, read only
}

TEST_P(EachPasses, UniformFramesStayUniform) {
    // A mean of equal bytes is that byte, whatever the rounding, and 255 must not wrap.
    // smooth3_bright has no place here because it adds one. The first check leaves the frame at v,
    // so smooth5_rise needs no new fill.
    for (int v : {0, 1, 77, 254, 255}) {
        fill_frame(static_cast<std::uint8_t>(v));
        GetParam().smooth3_pair(); // it reads the spare bytes, so they hold the value too
        ASSERT_EQ(frame(), std::vector<std::uint8_t>(intro::dbuf_size, v)) << "pair " << v;
        GetParam().smooth5_rise();
        ASSERT_EQ(frame(), std::vector<std::uint8_t>(intro::dbuf_size, v)) << "rise " << v;
    }
}

TEST_P(EachPasses, Smooth5RiseDrawsOneByteUpwards) {
    fill_frame(0);
    // Row 156, column 80. The trace starts at column 79 in rows 154 and 155 and at column 78 in
    // row 156, and tapers to the right; nothing changes in the rows below.
    dbuf[50000] = 255;
    GetParam().smooth5_rise();
    std::vector<std::uint8_t> expected(intro::dbuf_size, 0);
    const std::uint8_t above[] = {61, 26, 10, 3};
    const std::uint8_t level[] = {12, 19, 9, 3};
    for (int k = 0; k < 4; ++k) {
        expected[49359 + k] = above[k]; // two rows up
        expected[49679 + k] = above[k]; // one row up
        expected[49998 + k] = level[k];
    }
    // Comparing the whole buffer also proves that the trace dies out after four bytes, where
    // smooth3_pair would carry a tail on to the end.
    EXPECT_EQ(frame(), expected);
}

TEST_P(EachPasses, Smooth5RiseNeverWritesTheBottomBytes) {
    std::mt19937 random(5);
    // Noise rather than a flat fill: a mean written over equal bytes could give the same byte back
    // and hide the write.
    std::generate(dbuf, dbuf + intro::dbuf_size, [&] { return random() & 255; });
    const std::vector<std::uint8_t> before = frame();
    GetParam().smooth5_rise();
    EXPECT_EQ(dbuf[0], before[0]);
    EXPECT_EQ(dbuf[1], before[1]);
    // Byte 63001 is column 281 of row 196; from there to the last spare byte nothing may change.
    EXPECT_TRUE(std::equal(dbuf + 63001, dbuf + intro::dbuf_size, before.begin() + 63001));
}

TEST_P(EachPasses, DarkenStopsAtZero) {
    struct Case {
        std::int16_t n;
        std::uint8_t before, after;
    };
    // An n of zero or less changes nothing, so -3 must not be taken as a large unsigned number. An
    // n above 255 blackens everything: cut to a byte, 300 would be 44 and leave 211 of 255 instead
    // of 0.
    const Case cases[] = {{6, 5, 0}, {6, 200, 194}, {6, 0, 0},  {6, 6, 0},     {2, 255, 253},
                          {1, 1, 0}, {0, 9, 9},     {-3, 9, 9}, {255, 255, 0}, {300, 255, 0}};
    for (const Case& c : cases) {
        fill_frame(c.before);
        GetParam().darken(c.n);
        EXPECT_EQ(dbuf[0], c.after) << c.n << " " << int(c.before);
        EXPECT_EQ(dbuf[63999], c.after) << c.n << " " << int(c.before);
        EXPECT_EQ(dbuf[64000], c.before) << "spare byte, n = " << c.n;
    }
}

TEST_P(EachPasses, BlurAndPalepStepOneIndexInThePictureBytes) {
    // The two differ at their ends: blur stops at 0, while palep goes from 255 round to 0.
    const std::pair<int, int> blur_cases[] = {{0, 0}, {1, 0}, {255, 254}, {128, 127}};
    const std::pair<int, int> palep_cases[] = {{255, 0}, {0, 1}, {127, 128}};
    for (auto [before, after] : blur_cases) {
        fill_frame(static_cast<std::uint8_t>(before));
        GetParam().blur();
        EXPECT_EQ(dbuf[0], after) << "blur " << before;
        EXPECT_EQ(dbuf[63999], after) << "blur " << before;
        EXPECT_EQ(dbuf[64000], before) << "blur, spare byte";
    }
    for (auto [before, after] : palep_cases) {
        fill_frame(static_cast<std::uint8_t>(before));
        GetParam().palep();
        EXPECT_EQ(dbuf[0], after) << "palep " << before;
        EXPECT_EQ(dbuf[63999], after) << "palep " << before;
        EXPECT_EQ(dbuf[64000], before) << "palep, spare byte";
    }
}

TEST_P(EachPasses, BlurRepeatedLowersToZeroAtMost) {
    // Byte i holds i mod 256, so every value is in the frame and falls at many different
    // positions.
    for (int i = 0; i < intro::dbuf_size; ++i) dbuf[i] = static_cast<std::uint8_t>(i);
    for (int n = 0; n < 100; ++n) GetParam().blur();
    for (int i = 0; i < 64000; ++i)
        ASSERT_EQ(dbuf[i], std::max(static_cast<std::uint8_t>(i) - 100, 0)) << i;
    // 100 + 155 = 255 calls in all, just enough to bring the highest value down to 0.
    for (int n = 0; n < 155; ++n) GetParam().blur();
    EXPECT_TRUE(std::all_of(dbuf, dbuf + 64000, [](std::uint8_t b) { return b == 0; }));
}

TEST_P(EachPasses, RevealStepRisesTenTowardsThePicture) {
    struct Case {
        std::uint8_t now, target, after;
    };
    // A byte rises by 10 but never past its target, and one already above its target stays, as 60
    // does over 50. With 250 and 255 the sum is 260, which would come out as 4 if it were cut to a
    // byte before being held to the target.
    const Case cases[] = {{0, 7, 7},    {0, 200, 10},    {190, 200, 200}, {50, 50, 50},
                          {60, 50, 60}, {250, 255, 255}, {245, 255, 255}, {0, 0, 0}};
    std::vector<std::uint8_t> now, target;
    for (const Case& c : cases) {
        now.push_back(c.now);
        target.push_back(c.target);
    }
    now.push_back(3); // beyond pk: untouched
    target.push_back(200);
    std::uint8_t* saved_pcx = intro::pcx;
    std::uint8_t* saved_pic = intro::pic;
    intro::pcx = now.data();
    intro::pic = target.data();
    // The argument is a count: bytes 0 to pk - 1 are stepped, and the extra entry sits at index
    // pk.
    GetParam().reveal_step(static_cast<std::uint16_t>(std::size(cases)));
    intro::pcx = saved_pcx;
    intro::pic = saved_pic;
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(now[k], cases[k].after) << int(cases[k].now) << " -> " << int(cases[k].target);
    EXPECT_EQ(now.back(), 3);
}

INSTANTIATE_TEST_SUITE_P(Passes, EachPasses, ::testing::Values(fast, fast_sse2, plain),
                         [](const auto& info) { return info.param.name; });

// Frames of the kinds the show makes: noise, dark frames with bright strokes, long runs of 255
// (where three 255s wrap to 0) and flat regions. The runs keep smooth3_bright's lanes apart,
// and a flat region entered from below those of the other two sweeps (a mean rests on either
// of two values there), so every sweep has chunks to redo.
void random_frame(std::mt19937& random, int kind) {
    std::uniform_int_distribution<int> byte(0, 255);
    // Callers pass the seed as the kind, so consecutive seeds go through the four kinds in turn.
    switch (kind % 4) {
    case 0:
        std::generate(dbuf, dbuf + intro::dbuf_size, [&] { return byte(random); });
        break;
    case 1:
        std::generate(dbuf, dbuf + intro::dbuf_size, [&] { return byte(random) % 8; });
        // Strokes of 1 to 40 bytes valued 253 to 255. A start is at most 64005 - 40, so the
        // longest stroke ends exactly at the buffer's end.
        for (int k = 0; k < 400; ++k) {
            int at = std::uniform_int_distribution<int>(0, intro::dbuf_size - 40)(random);
            std::memset(dbuf + at, 255 - byte(random) % 3, 1 + byte(random) % 40);
        }
        break;
    case 2:
        std::memset(dbuf, 255, intro::dbuf_size);
        for (int k = 0; k < 200; ++k)
            dbuf[std::uniform_int_distribution<int>(0, 64004)(random)] = 0;
        break;
    default:
        // Runs of 1 to 1021 bytes, each of one value; the last is cut to what is left of the
        // buffer.
        for (int at = 0; at < intro::dbuf_size;) {
            int len = 1 + byte(random) * 4;
            std::memset(dbuf + at, byte(random), std::min(len, intro::dbuf_size - at));
            at += len;
        }
        break;
    }
}

// darken and the passes fused with it, each against the plain calls in turn.
struct Darkening {
    const char* name;
    void (*fast)(std::int16_t);
    void (*plain)(std::int16_t);
};
const Darkening darkenings[] = {
    {"darken", intro::darken, intro::plain::darken},
    {"smooth3_bright_pair_darken", intro::smooth3_bright_pair_darken,
     intro::plain::smooth3_bright_pair_darken},
    {"smooth3_pair_darken", intro::smooth3_pair_darken, intro::plain::smooth3_pair_darken},
    {"smooth5_rise_darken", intro::smooth5_rise_darken, intro::plain::smooth5_rise_darken}};

// The sweeps held to the lanes given; AVX2's are skipped on a CPU without them.
class SweepLanes : public ::testing::TestWithParam<intro::Lanes> {
  protected:
    void SetUp() override {
        intro::limit_lanes(GetParam());
        // The limit is only an upper bound, so what is really in use has to be asked for; without
        // this, the AVX2 run would repeat narrower lanes under the wrong name. A skip in SetUp()
        // leaves out the test body but still runs TearDown().
        if (intro::lanes_in_use() != GetParam()) GTEST_SKIP() << "these lanes are not here";
    }
    void TearDown() override { intro::limit_lanes(intro::Lanes::avx2); }
};

TEST_P(SweepLanes, MatchThePlainLoopsOnRandomFrames) {
    std::vector<std::uint8_t> layer(intro::pici_size);
    std::uint8_t* saved = intro::pici;
    intro::pici = layer.data();
    for (int seed = 0; seed < 64; ++seed) {
        std::mt19937 random(seed);
        random_frame(random, seed);
        // About two bytes in three are 0, which text_over must let the frame show through.
        std::generate(layer.begin(), layer.end(), [&] { return random() % 3 == 0 ? random() : 0; });
        const std::vector<std::uint8_t> start = frame();
        // From 0, which darkens nothing, to 8. The frame kinds repeat every 4 seeds and n every 9,
        // so within 36 seeds each kind has met each n.
        const std::int16_t n = static_cast<std::int16_t>(seed % 9);
        struct Pair {
            const char* name;
            void (*fast)();
            void (*plain)();
        };
        const Pair pairs[] = {
            {"text_over", intro::text_over, intro::plain::text_over},
            {"smooth3_bright", intro::smooth3_bright, intro::plain::smooth3_bright},
            {"smooth3_pair", intro::smooth3_pair, intro::plain::smooth3_pair},
            {"smooth5_rise", intro::smooth5_rise, intro::plain::smooth5_rise},
            {"blur", intro::blur, intro::plain::blur},
            {"palep", intro::palep, intro::plain::palep}};
        for (const Pair& pass : pairs) {
            // Both versions work in place on dbuf, so the same start frame is put back before each
            // of them.
            std::copy(start.begin(), start.end(), dbuf);
            pass.plain();
            const std::vector<std::uint8_t> want = frame();
            std::copy(start.begin(), start.end(), dbuf);
            pass.fast();
            ASSERT_EQ(frame(), want) << pass.name << ", seed " << seed;
        }
        for (const Darkening& pass : darkenings) {
            std::copy(start.begin(), start.end(), dbuf);
            pass.plain(n);
            const std::vector<std::uint8_t> want = frame();
            std::copy(start.begin(), start.end(), dbuf);
            pass.fast(n);
            ASSERT_EQ(frame(), want) << pass.name << "(" << n << "), seed " << seed;
        }
    }
    intro::pici = saved;
}

// Every frame the show presents, as the input of each sweep: the frames the passes really see.
TEST_P(SweepLanes, MatchThePlainLoopsOnEveryFrameOfTheShow) {
    struct Pair {
        const char* name;
        void (*fast)();
        void (*plain)();
    };
    const Pair pairs[] = {{"smooth3_bright", intro::smooth3_bright, intro::plain::smooth3_bright},
                          {"smooth3_pair", intro::smooth3_pair, intro::plain::smooth3_pair},
                          {"smooth5_rise", intro::smooth5_rise, intro::plain::smooth5_rise}};
    long mismatches = 0;
    show_recording::run_show(INTRO_PICTURE, {}, [&](const pc::Frame& shown) {
        // The callback uses the show's own buffer for its trials, so the frame is kept here and
        // must be back in dbuf whenever the callback returns.
        const std::vector<std::uint8_t> start = frame();
        auto check = [&](const std::vector<std::uint8_t>& want, const char* name) {
            if (frame() != want) {
                // A failure that does not stop the run: the frames and passes after it are still
                // checked, and the log names each one that differs.
                ADD_FAILURE() << name << " on frame " << shown.number;
                ++mismatches;
            }
            // Serves twice: the next pass gets the same input, and after the last one the show
            // finds its frame as it left it.
            std::copy(start.begin(), start.end(), dbuf);
        };
        for (const Pair& pass : pairs) {
            pass.plain();
            const std::vector<std::uint8_t> want = frame();
            std::copy(start.begin(), start.end(), dbuf);
            pass.fast();
            check(want, pass.name);
        }
        // The fused passes with the darkening the show gives each (6, 2, 5).
        for (const Darkening& pass : darkenings) {
            // The pass is told by its function pointer; darken alone and
            // smooth3_bright_pair_darken both fall to the 6.
            const auto n = static_cast<std::int16_t>(pass.fast == intro::smooth3_pair_darken   ? 2
                                                     : pass.fast == intro::smooth5_rise_darken ? 5
                                                                                               : 6);
            pass.plain(n);
            const std::vector<std::uint8_t> want = frame();
            std::copy(start.begin(), start.end(), dbuf);
            pass.fast(n);
            check(want, pass.name);
        }
    });
    EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(FastPasses, SweepLanes,
                         ::testing::Values(intro::Lanes::sse2, intro::Lanes::avx2),
                         [](const auto& info) {
                             return info.param == intro::Lanes::sse2 ? "sse2" : "avx2";
                         });

TEST(FastPasses, RevealStepMatchesThePlainLoop) {
    std::uint8_t* saved_pcx = intro::pcx;
    std::uint8_t* saved_pic = intro::pic;
    for (int seed = 0; seed < 16; ++seed) {
        std::mt19937 random(seed);
        // Seeds 0 and 1 take the ends of the 16-bit count, nothing at all and 65535 bytes; the
        // others fall between 0 and 29999.
        const std::size_t pk = seed == 0 ? 0 : seed == 1 ? 65535 : random() % 30000;
        // One byte more than pk, so that the comparison also catches a write just past the count.
        std::vector<std::uint8_t> now(pk + 1), target(pk + 1);
        for (std::size_t k = 0; k <= pk; ++k) {
            now[k] = random() & 255;
            // Odd seeds take targets anywhere, below the present byte too. Even seeds put them 0
            // to 23 above it, held to 255, so that steps which reach the target and steps which
            // fall short of it both occur often.
            target[k] = seed % 2 ? random() & 255 : std::min<int>(255, now[k] + random() % 24);
        }
        // reveal_step writes through pcx and takes its targets from pic, so each version gets its
        // own copy of the bytes to raise and both share one target.
        std::vector<std::uint8_t> want = now;
        intro::pic = target.data();
        intro::pcx = want.data();
        intro::plain::reveal_step(static_cast<std::uint16_t>(pk));
        intro::pcx = now.data();
        intro::reveal_step(static_cast<std::uint16_t>(pk));
        ASSERT_EQ(now, want) << "seed " << seed;
    }
    intro::pcx = saved_pcx;
    intro::pic = saved_pic;
}

} // namespace
