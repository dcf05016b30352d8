// The animated pictures the real program writes, decoded with Pillow as a viewer shows them and
// held against the show recorded here: every APNG and WebP frame exact and at its time, every
// second presentation in a GIF, exact, with its delays in hundredths; and a picture that
// cannot be written whole is not left at all.
#include "intro/driver/intro.h"
#include "intro/driver/positions.h"
#include "intro/driver/texts.h"
#include "intro/hosts/common/gif_file.h"
#include "intro/hosts/recorder/picture_writers.h"

#include "intro_process.h"
#include "recorded_show.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <numeric>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using hosts_test::names_in;
using hosts_test::Outcome;
using hosts_test::run_intro;
using hosts_test::ScratchDir;
using hosts_test::Shown;
using hosts_test::whole_show;
using hosts_test::widened;

constexpr long long tick_num = pc::refresh_rate_denominator; // a refresh is 1796/125875 s
constexpr long long tick_den = pc::refresh_rate_numerator;
constexpr double tick_ms = 1000.0 * tick_num / tick_den;

// A time in refreshes in whole 1/den s, the nearest.
long long rounded(long long refreshes, long long den) {
    return (2 * refreshes * tick_num * den + tick_den) / (2 * tick_den);
}

struct Decoded {
    std::string error; // "" when Pillow read it all
    int width = 0, height = 0;
    long loop = -1;                                // plays after the first (0: for ever)
    std::vector<double> delays;                    // in milliseconds
    std::vector<std::vector<std::uint8_t>> frames; // 8-bit RGB, each the whole picture
};

Decoded decode(const std::string& picture, const std::string& scratch_file) {
    const std::string command = std::string(INTRO_PILLOW_PYTHON) +
                                " " INTRO_SOURCE_DIR "/tests/hosts/decode_picture.py '" + picture +
                                "' '" + scratch_file + "'";
    Decoded d;
    if (std::system(command.c_str()) != 0) {
        d.error = "Pillow cannot read '" + picture + "'";
        return d;
    }
    std::ifstream in(scratch_file, std::ios::binary);
    std::size_t count = 0;
    in >> d.width >> d.height >> count >> d.loop;
    in.ignore(1);
    for (std::size_t i = 0; i < count && in; ++i) {
        std::string delay;
        std::getline(in, delay);
        d.delays.push_back(std::stod(delay));
        auto& f = d.frames.emplace_back(std::size_t(d.width) * d.height * 3);
        in.read(reinterpret_cast<char*>(f.data()), std::streamsize(f.size()));
    }
    if (!in || d.frames.size() != count) d.error = "'" + scratch_file + "' is cut short";
    return d;
}

// What a picture of presentations `from` to `until` (counted from 1) must hold: every
// `every`-th of them from the first, each until the next kept one, the last one refresh past
// its presentation, and each one equal in colour to the one before merged into it.
struct Still {
    const Shown* shown;
    long long start = 0, end = 0; // in refreshes from the range's start
};

std::vector<Still> stills_of(long from, long until, int every) {
    const std::vector<Shown>& show = whole_show();
    const long long first = show.at(from - 1).refresh;
    std::vector<Still> stills;
    for (long n = from; n <= until; n += every) {
        const Shown& s = show.at(n - 1);
        if (!stills.empty()) {
            stills.back().end = s.refresh - first;
            if (widened(*stills.back().shown, 1, 1) == widened(s, 1, 1)) continue;
        }
        stills.push_back({&s, s.refresh - first});
    }
    stills.back().end = show.at(until - 1).refresh - first + 1;
    return stills;
}

// The colour type in an APNG's header: 2 truecolour, 3 indexed.
int png_colour_type(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(25);
    return in.get();
}

struct Kind {
    const char* ending;
    int every; // presentations to a frame
};
constexpr Kind kinds[] = {{".apng", 1}, {".webp", 1}, {".gif", 2}};

// The delay a frame of `ending` must have, in milliseconds.
void expect_delay(const std::string& ending, const Still& s, double got, std::size_t i) {
    if (ending == ".apng") {
        // The nearest 16-bit fraction: within a ten-thousandth of a millisecond.
        EXPECT_NEAR(got, double(s.end - s.start) * tick_ms, 1e-4) << ending << " frame " << i;
    } else if (ending == ".webp") {
        EXPECT_EQ(got, double(rounded(s.end, 1000) - rounded(s.start, 1000)))
            << ending << " frame " << i;
    } else {
        const long long hundredths = rounded(s.end, 100) - rounded(s.start, 100);
        EXPECT_EQ(got, 10.0 * std::max(2LL, hundredths)) << ending << " frame " << i;
        EXPECT_GE(got, 20.0) << "browsers slow a shorter delay to 100 ms";
    }
}

// Writes the range of each kind and holds it against the show. Native scale, so that the
// pixels compare one for one; the scale has a test of its own.
TEST(Picture, EachKindIsTheRangeExactInColourAndTimed) {
    ASSERT_EQ(whole_show().size(), std::size_t(intro::full_run_shown));
    struct Range {
        long from, until;
    };
    // The show's start (the picture rising out of black) and the credits' ball ring.
    const Range ranges[] = {{1, 40}, {700, 735}};
    for (const Range& r : ranges)
        for (const Kind& kind : kinds) {
            ScratchDir scratch;
            const std::string target = scratch / (std::string("show") + kind.ending);
            const Outcome run =
                run_intro({"--video", target, "--scale", "native", "--at", std::to_string(r.from),
                           "--until", std::to_string(r.until)});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            const Decoded d = decode(target, scratch / "decoded");
            ASSERT_EQ(d.error, "");
            EXPECT_EQ(d.width, pc::screen_width);
            EXPECT_EQ(d.height, pc::screen_height);
            EXPECT_EQ(d.loop, 0) << kind.ending << " loops for ever";
            const std::vector<Still> want = stills_of(r.from, r.until, kind.every);
            ASSERT_EQ(d.frames.size(), want.size()) << kind.ending << " from " << r.from;
            for (std::size_t i = 0; i < want.size(); ++i) {
                EXPECT_TRUE(d.frames[i] == widened(*want[i].shown, 1, 1))
                    << kind.ending << " from " << r.from << ": frame " << i;
                expect_delay(kind.ending, want[i], d.delays[i], i);
            }
            // The first and the last presentation of the range are there (the GIF's last kept
            // one), and the whole lasts as the range does, within a frame.
            EXPECT_EQ(want.front().shown, &whole_show()[r.from - 1]);
            const long last_kept = r.until - (r.until - r.from) % kind.every;
            EXPECT_TRUE(d.frames.back() == widened(whole_show()[last_kept - 1], 1, 1));
            const double length = double(want.back().end) * tick_ms;
            const double total = std::accumulate(d.delays.begin(), d.delays.end(), 0.0);
            EXPECT_NEAR(total, length, kind.every * tick_ms) << kind.ending;
        }
}

// The show's colours fit one palette from start to end (an indexed APNG); stills whose
// colours do not make a truecolour one, and a GIF frame of 256 colours has no slot for the
// pixels it leaves as they were.
TEST(Picture, ColoursBeyondOnePaletteAreExactToo) {
    std::vector<hosts::Still> stills(3);
    for (int k = 0; k < 3; ++k) {
        hosts::Still& s = stills[k];
        s.pixels.resize(pc::video_memory_size);
        for (std::size_t i = 0; i < s.pixels.size(); ++i)
            s.pixels[i] = static_cast<std::uint8_t>((i + i / pc::screen_width) % 256);
        s.pixels[k] = 7; // each differs from the one before
        for (int e = 0; e < 256; ++e)
            s.palette[e] = {std::uint8_t(e), std::uint8_t(k * 100), std::uint8_t(255 - e)};
        s.start = 2 * k;
        s.end = 2 * k + 2;
    }
    const struct {
        const char* ending;
        decltype(&hosts::write_apng) write;
    } writers[] = {
        {".apng", hosts::write_apng}, {".webp", hosts::write_webp}, {".gif", hosts::write_gif}};
    for (const auto& w : writers) {
        ScratchDir scratch;
        const std::string path = scratch / (std::string("p") + w.ending);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(w.write(fd, stills, {1, 1}, [](std::size_t) { return true; }).error, "");
        ::close(fd);
        const Decoded d = decode(path, scratch / "decoded");
        ASSERT_EQ(d.error, "");
        ASSERT_EQ(d.frames.size(), stills.size()) << w.ending;
        for (std::size_t i = 0; i < stills.size(); ++i) {
            const Shown shown{stills[i].pixels, stills[i].palette, 0};
            EXPECT_TRUE(d.frames[i] == widened(shown, 1, 1)) << w.ending << " frame " << i;
        }
        if (std::string(w.ending) == ".apng") {
            EXPECT_EQ(png_colour_type(path), 2) << "truecolour";
        }
    }
}

// At the default 5x6 every screen pixel is a block of the picture's: 1600x1200, square pixels
// at 4:3.
TEST(Picture, TheDefaultScaleIs1600x1200) {
    for (const Kind& kind : kinds) {
        ScratchDir scratch;
        const std::string target = scratch / (std::string("show") + kind.ending);
        const Outcome run = run_intro({"--video", target, "--at", "500", "--until", "504"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Decoded d = decode(target, scratch / "decoded");
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.width, 1600);
        EXPECT_EQ(d.height, 1200);
        const std::vector<Still> want = stills_of(500, 504, kind.every);
        ASSERT_EQ(d.frames.size(), want.size()) << kind.ending;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_TRUE(d.frames[i] == widened(*want[i].shown, 5, 6))
                << kind.ending << ": frame " << i;
    }
}

// The page's GIF (made without giflib) decodes to the program's frames and delays.
TEST(Picture, ThePagesGifIsTheProgramsFrames) {
    const struct {
        long from, until;
        int scale_x, scale_y;
    } cases[] = {{1, 60, 1, 1}, {400, 480, 1, 1}, {181, 215, 5, 6}};
    for (const auto& c : cases) {
        hosts::StillCollector collector(hosts::gif_every);
        for (long n = c.from; n <= c.until; ++n) {
            const Shown& s = whole_show().at(n - 1);
            pc::Frame f;
            f.pixels = s.pixels.data();
            f.palette = s.palette;
            f.refresh = s.refresh;
            collector.add(f);
        }
        const std::vector<hosts::Still>& stills = collector.finish();
        ScratchDir scratch;
        const std::string program = scratch / "program.gif", page = scratch / "page.gif";
        const int fd = ::open(program.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(
            hosts::write_gif(fd, stills, {c.scale_x, c.scale_y}, [](std::size_t) { return true; })
                .error,
            "");
        ::close(fd);
        hosts::GifFile file(c.scale_x, c.scale_y);
        for (std::size_t i = 0; i < stills.size(); ++i)
            file.add(i > 0 ? &stills[i - 1] : nullptr, stills[i]);
        const std::vector<std::uint8_t>& bytes = file.finish();
        if (c.from == 181) {
            // What the page's lab saves of scene 2, as its test finds it there too.
            std::ifstream record(INTRO_SOURCE_DIR "/web/test/page_gif.txt");
            std::string line;
            while (std::getline(record, line) && line.starts_with("#")) {}
            std::uint64_t h = 0xcbf29ce484222325ULL;
            for (std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ULL;
            char hash[17];
            std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
            EXPECT_EQ(line, "181 215 " + std::string(hash) + " " + std::to_string(bytes.size()));
        }
        std::ofstream(page, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const Decoded a = decode(program, scratch / "a"), b = decode(page, scratch / "b");
        ASSERT_EQ(a.error, "");
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.loop, 0);
        EXPECT_EQ(b.delays, a.delays) << "from " << c.from;
        ASSERT_EQ(b.frames.size(), a.frames.size()) << "from " << c.from;
        for (std::size_t i = 0; i < a.frames.size(); ++i)
            EXPECT_TRUE(b.frames[i] == a.frames[i]) << "from " << c.from << ": frame " << i;
    }
}

// A disk that fills while the picture is written: one line, status 1, no file.
TEST(Picture, AFullDiskLeavesNoFile) {
    for (const Kind& kind : kinds) {
        ScratchDir scratch;
        hosts_test::SmallFileSystem fs(scratch.path(), "size=512k");
        if (!fs.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
        const std::string target = scratch / (std::string("show") + kind.ending);
        const Outcome run =
            run_intro({"--video", target, "--scale", "native", "--at", "300", "--until", "500"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, intro::closing_text);
        EXPECT_EQ(run.err, "velmoran: cannot write '" + target + "': No space left on device\n");
        EXPECT_TRUE(names_in(scratch.path()).empty()) << kind.ending;
    }
}

} // namespace
