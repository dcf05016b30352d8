// The music's playhead on a clock the test moves, over music whose left channel is its own frame
// number and whose right channel is 1: each buffer's right channel is the gain heard, its left
// divided by that the frame of the file. Held, the music fades to silence without a jump in the
// gain; let go, it goes on from the moment held; moved, from the moment it was moved to.
#include "intro/music/playhead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using music::sample_rate;

double now = 0; // the test's clock, seconds

double test_clock() {
    return now;
}

// Opened at --music-start, as the decoder is.
class Numbered final : public music::Source {
  public:
    explicit Numbered(std::int64_t from) : at_(from) {}
    std::size_t read(float* out, std::size_t frames) override {
        for (std::size_t i = 0; i < frames; ++i, ++at_) {
            out[2 * i] = float(at_);
            out[2 * i + 1] = 1.0F;
        }
        return frames;
    }
    void seek(std::int64_t frames) override { at_ = frames; }
    const std::string& fault() const override { return fault_; }
    bool ended() const override { return false; }

  private:
    std::int64_t at_;
    std::string fault_;
};

constexpr int buffer = 1024;
constexpr double frame = 1.0 / 70; // a presentation of the show
constexpr double start = 3.0;      // --music-start

struct Heard {
    std::vector<float> gain;
    std::vector<double> at;   // the file's frame, where the gain is not 0
    std::vector<double> when; // on the test's clock
};

// The show on its clock and the music's buffers, played for `seconds`: a presentation at each
// frame's time (its number and show time from `show`), the device asking for a buffer as each
// is due.
class Show {
  public:
    Show()
        : music_(std::llround(start * sample_rate)),
          playhead_(music_, settings(), 0.0, test_clock) {
        now = 100.0;
    }

    static music::MusicSettings settings() {
        music::MusicSettings s;
        s.start = start;
        return s;
    }

    // Plays for `seconds` of the test's clock; with `presenting`, the show presents its frames
    // on from where it is: on the wall clock as the window does, or, in the lab, paced by the
    // lab, which says where the show is at each presentation and whose clock stands still
    // while it holds the show.
    void play(double seconds, bool presenting, bool lab = false) {
        const double until = now + seconds;
        while (now < until) {
            if (presenting && now >= next_frame_) {
                if (lab) {
                    playhead_.seek(time_ - 0.5);
                } else {
                    playhead_.presented(++number_, time_, true);
                }
                next_frame_ = now + frame;
            }
            if (now >= next_buffer_) {
                std::vector<float> out(std::size_t(buffer) * 2);
                playhead_.fill(out.data(), buffer);
                for (int i = 0; i < buffer; ++i) {
                    const float g = out[std::size_t(i) * 2 + 1];
                    heard.gain.push_back(g);
                    heard.at.push_back(g > 0 ? out[std::size_t(i) * 2] / g : -1);
                    heard.when.push_back(now + double(i) / sample_rate);
                }
                next_buffer_ = now + double(buffer) / sample_rate;
            }
            const double step = 0.0005;
            now += step;
            if (presenting || !lab) time_ += step;
        }
    }

    // The lab moved to `show_seconds` in and holds there.
    void move_to(double show_seconds) {
        time_ = 0.5 + show_seconds;
        playhead_.seek(show_seconds);
    }

    music::Playhead& playhead() { return playhead_; }
    double show_time() const { return time_ - 0.5; } // the first presentation's at 0.5

    Heard heard;

  private:
    Numbered music_;
    music::Playhead playhead_;
    long number_ = 0;
    double time_ = 0.5;
    double next_frame_ = 0, next_buffer_ = 0;
};

// The gain never steps by more than a fade's step, and where it is heard the music moves on by
// one frame a frame (1 % more or fewer while a drift closes), or jumps only through silence.
void expect_no_click(const Heard& h) {
    for (std::size_t i = 1; i < h.gain.size(); ++i) {
        ASSERT_LE(std::abs(h.gain[i] - h.gain[i - 1]), 1.0 / 960 + 1e-6) << "sample " << i;
        if (h.gain[i] > 0 && h.gain[i - 1] > 0) { // the frames heard are floats of up to 2^20
            ASSERT_NEAR(h.at[i] - h.at[i - 1], 1.0, 0.25) << "sample " << i;
        }
    }
}

// The first sample at full gain from `from` on: when it is heard, and which frame of the file.
std::pair<double, double> first_full(const Heard& h, std::size_t from) {
    for (std::size_t i = from; i < h.gain.size(); ++i)
        if (h.gain[i] == 1.0F) return {h.when[i], h.at[i]};
    ADD_FAILURE() << "the music is not heard again";
    return {0, 0};
}

TEST(Playhead, HeldItFadesToSilenceAndGoesOnFromTheMomentHeld) {
    Show show;
    show.play(2.0, true);
    const std::size_t paused_at = show.heard.gain.size();
    const double moment = show.show_time();
    show.playhead().pause(); // the window's Pause key: the show waits in its poll
    show.play(3.0, false);   // its clock, the wall clock, goes on
    const std::size_t resumed_at = show.heard.gain.size();
    const double resumed = now;
    show.playhead().resume();
    show.play(2.0, true); // the frames go on, their times 3 s later on the wall clock
    const Heard& h = show.heard;
    expect_no_click(h);
    // Faded out within a buffer and its fade, then nothing until the show goes on.
    const std::size_t quiet = paused_at + buffer + 960;
    for (std::size_t i = quiet; i < resumed_at; ++i) ASSERT_EQ(h.gain[i], 0.0F) << i;
    // On from the moment held: the file's frame is that of the show's time, within a frame.
    const auto [when, at] = first_full(h, resumed_at);
    const double expected = (start + moment + when - resumed) * sample_rate;
    EXPECT_NEAR(at, expected, frame * sample_rate);
    // And it keeps with the show's frames after.
    const double end_expected = (start + show.show_time() - 3.0) * sample_rate;
    EXPECT_NEAR(h.at.back(), end_expected, frame * sample_rate);
}

TEST(Playhead, MovedWhileHeldItPlaysFromThatMoment) {
    Show show;
    show.playhead().pause(); // the lab opens held, and gets to 5 s in
    show.move_to(5.0);
    show.play(0.5, false, true);
    for (const float g : show.heard.gain) ASSERT_EQ(g, 0.0F) << "nothing heard while held";
    const struct {
        double to;
        const char* what;
    } moves[] = {{5.0, "on to 5 s"}, {1.5, "back to 1.5 s"}, {8.25, "on to 8.25 s"}};
    for (const auto& m : moves) {
        show.move_to(m.to);
        const std::size_t resumed_at = show.heard.gain.size();
        const double resumed = now;
        show.playhead().resume();
        show.play(1.0, true, true); // played at the show's rate
        const auto [when, at] = first_full(show.heard, resumed_at);
        EXPECT_NEAR(at, (start + m.to + when - resumed) * sample_rate, frame * sample_rate)
            << m.what;
        show.playhead().pause();
        show.play(0.5, false, true); // held: the show's clock stands still
        const std::size_t again = show.heard.gain.size();
        const double let_go = now;
        show.playhead().seek(show.show_time()); // the lab says where it is as it plays on
        show.playhead().resume();
        show.play(0.5, true, true);
        const auto [when_on, on] = first_full(show.heard, again);
        EXPECT_NEAR(on, (start + m.to + 1.0 + when_on - let_go) * sample_rate, frame * sample_rate)
            << m.what << ", held a while and let go";
        show.playhead().pause();
        show.play(0.1, false, true);
    }
    expect_no_click(show.heard);
}

// Let go before its fade was over, it fades out first, then in where it lands.
TEST(Playhead, HeldAndLetGoAtOnceGoesOnWithoutAClick) {
    Show show;
    show.play(1.0, true);
    for (int i = 0; i < 5; ++i) {
        show.playhead().pause();
        show.play(0.005, false);
        show.playhead().resume();
        show.play(0.3, true);
    }
    expect_no_click(show.heard);
    EXPECT_NEAR(show.heard.at.back(), (start + show.show_time() - 0.025) * sample_rate,
                frame * sample_rate);
}

} // namespace
