// The run: a host it keeps open is played the whole show again and again, or from a given
// presentation on, and every play is the golden record's frames from where it starts.
#include "intro/run/run.h"

#include "../driver/show_recording.h"
#include "intro/driver/scenes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Shown {
    long number;
    std::string line; // as the golden record has it
    double time;
};

// Keeps what it is shown, on the virtual clock or the wall clock.
class KeptHost final : public pc::Host {
  public:
    explicit KeptHost(bool real_time) : real_time_(real_time) {}
    pc::Status display_on() override {
        ++displays_on;
        return {};
    }
    pc::Status display_off(bool /*cut_short*/) override {
        ++displays_off;
        return {};
    }
    pc::Status show(const pc::Frame& frame) override {
        shown.push_back(
            {frame.number,
             show_recording::line(std::size_t(frame.number), show_recording::hashes_of(frame)),
             frame.time});
        return {};
    }
    bool real_time() const override { return real_time_; }

    std::vector<Shown> shown;
    int displays_on = 0, displays_off = 0;

  private:
    bool real_time_;
};

std::vector<std::string> golden() {
    std::ifstream in(INTRO_GOLDEN);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST(Run, PlaysTheWholeShowAgainAndFromAGivenPresentationIntoTheSameHost) {
    const auto record = golden();
    ASSERT_EQ(record.size(), 795u);
    show_recording::ScratchDirectory here(INTRO_PICTURE);
    auto kept = std::make_unique<KeptHost>(false);
    KeptHost& host = *kept;
    run::Run run(std::move(kept), {});
    std::vector<long> presented;
    run.on_presented([&](long n) { presented.push_back(n); });

    const struct {
        long from;
    } plays[] = {{1}, {1}, {700}, {795}};
    for (const auto& p : plays) {
        host.shown.clear();
        presented.clear();
        show_recording::CapturedStdout out;
        ASSERT_EQ(run.play(p.from), 0);
        EXPECT_NE(out.take().find("VELMORAN"), std::string::npos) << "the closing text";
        ASSERT_EQ(host.shown.size(), std::size_t(795 - p.from + 1)) << "from " << p.from;
        for (std::size_t i = 0; i < host.shown.size(); ++i) {
            const long n = p.from + long(i);
            ASSERT_EQ(host.shown[i].number, n);
            ASSERT_EQ(host.shown[i].line, record[std::size_t(n) - 1]) << "from " << p.from;
        }
        EXPECT_EQ(presented.front(), p.from);
        EXPECT_EQ(presented.size(), host.shown.size());
    }
    EXPECT_EQ(host.displays_on, 4);
    EXPECT_EQ(host.displays_off, 4);
}

// On the wall clock, the presentations before the first shown are not waited for, and the
// clock goes on from the show's time there, so the rest is paced as in a whole play.
TEST(Run, FromAGivenPresentationTheWallClockGoesOnFromTheShowsTime) {
    show_recording::ScratchDirectory here(INTRO_PICTURE);
    auto kept = std::make_unique<KeptHost>(true);
    KeptHost& host = *kept;
    run::Run run(std::move(kept), {});
    show_recording::CapturedStdout out;
    ASSERT_EQ(run.play(790), 0);
    ASSERT_EQ(host.shown.size(), 6u);
    EXPECT_GT(host.shown.front().time, 789 / pc::refresh_hz - 0.5);
    EXPECT_LT(host.shown.back().time - host.shown.front().time, 1.0);
}

// Looped, every show is the first one again, exact, until a key cuts one: that one ends as a
// cut show does, with the flash and the closing text once. A key in the first show gives
// just what a play with that key gives.
// Watched gently too: each show of the loop has the colours of a show played on its own.
TEST(Run, LoopsTheShowExactlyUntilAKeyCutsOneThenClosesOnce) {
    constexpr long show = intro::scenes_shown[7].last; // a show's frames before the flash
    show_recording::ScratchDirectory here(INTRO_PICTURE);
    struct Case {
        long key_after;
        long cut_in_show; // the presentation of that show that the key follows
        bool gentle;
    } cases[] = {{2 * show + 400, 400, false}, {1, 1, false}, {show + 600, 600, true}};
    for (const Case& c : cases) {
        auto record = golden();
        if (c.gentle) {
            auto alone = std::make_unique<KeptHost>(false);
            KeptHost& one = *alone;
            pc::MachineOptions whole;
            whole.gentle = true;
            run::Run play(std::move(alone), whole);
            ASSERT_EQ(play.play(), 0);
            record.clear();
            for (const Shown& s : one.shown) record.push_back(s.line);
            ASSERT_NE(record, golden()) << "the gentle show has colours of its own";
        }
        auto kept = std::make_unique<KeptHost>(false);
        KeptHost& host = *kept;
        pc::MachineOptions options;
        options.key_after = c.key_after;
        options.gentle = c.gentle;
        run::Run run(std::move(kept), options);
        show_recording::CapturedStdout out;
        ASSERT_EQ(run.loop(), 0);
        const std::string said = out.take();
        EXPECT_EQ(said.find("VELMORAN"), said.rfind("VELMORAN")) << "one closing text";
        const long before = c.key_after - c.cut_in_show; // the shows played whole
        ASSERT_GT(host.shown.size(), std::size_t(c.key_after));
        for (long n = 1; n <= c.key_after; ++n) {
            const long in_show = (n - 1) % show + 1;
            ASSERT_EQ(host.shown[std::size_t(n - 1)].line.substr(6),
                      record[std::size_t(in_show - 1)].substr(6))
                << "presentation " << in_show << " of show " << (n - 1) / show + 1;
        }
        // The cut show as a play cut at the same point of it.
        auto alone = std::make_unique<KeptHost>(false);
        KeptHost& one = *alone;
        pc::MachineOptions cut;
        cut.key_after = c.cut_in_show;
        cut.gentle = c.gentle;
        run::Run play(std::move(alone), cut);
        ASSERT_EQ(play.play(), 0);
        ASSERT_EQ(host.shown.size() - std::size_t(before), one.shown.size());
        for (std::size_t i = 0; i < one.shown.size(); ++i)
            ASSERT_EQ(host.shown[std::size_t(before) + i].line.substr(6),
                      one.shown[i].line.substr(6));
        EXPECT_EQ(host.displays_on, 1 + int(before / show)) << "one mode set a show";
        EXPECT_EQ(host.displays_off, 1);
    }
}

} // namespace
