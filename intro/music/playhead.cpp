// The music's clock and the device's buffers: each buffer gives the samples due when it will be
// heard, taking a few more or fewer to close a small drift and jumping, faded out first, for a
// large one or after the show was held or moved.
#include "intro/music/playhead.h"

#include <algorithm>
#include <cmath>

namespace music {
namespace {

constexpr int fade_frames = 960;      // 20 ms: in and out without a click
constexpr double jump_after = 0.030;  // seconds adrift that are jumped rather than closed
constexpr double close_after = 0.001; // seconds adrift left alone
constexpr int most_a_buffer = 100;    // closing a drift takes at most 1 % more or fewer samples

} // namespace

Playhead::Playhead(Source& source, const MusicSettings& settings, double latency, Clock clock)
    : source_(source), clock_(clock), latency_(latency), volume_(float(settings.volume)),
      start_(std::llround(settings.start * sample_rate)) {}

// A run that starts later in the show (--at) drew the presentations before on the clock, so the
// music starts as far in.
void Playhead::presented(long number, double time, bool wall_clock) {
    wall_clock_ = wall_clock;
    if (!started_) first_ = number <= 1 ? time : 0;
    started_ = true;
    last_ = time;
    if (paused_) return;
    anchor_wall_ = clock_();
    anchor_ = double(start_) + (time - first_ - held_) * sample_rate;
    if (!playing_) {
        playing_ = true;
        played_ = start_;
    }
}

double Playhead::music_now() const {
    return anchor_ + (clock_() - anchor_wall_) * sample_rate;
}

void Playhead::pause() {
    if (paused_) return;
    paused_ = true;
    paused_at_ = clock_();
    held_music_ = true;
    if (playing_) moment_ = music_now();
}

void Playhead::resume() {
    if (!paused_) return;
    paused_ = false;
    held_music_ = false;
    // On a virtual clock the show's time stood still while it was held.
    if (wall_clock_) held_ += clock_() - paused_at_;
    if (!started_) return;
    go_on_from(moment_.value_or(double(start_) + (last_ - first_ - held_) * sample_rate));
}

void Playhead::seek(double show_seconds) {
    first_ = last_ - show_seconds;
    held_ = 0;
    started_ = true;
    const double frame = double(start_) + show_seconds * sample_rate;
    if (paused_) {
        moment_ = frame;
        return;
    }
    // Played on, as a presentation sets the clock.
    anchor_wall_ = clock_();
    anchor_ = frame;
    if (!playing_) {
        playing_ = true;
        played_ = start_;
    }
}

void Playhead::go_on_from(double frame) {
    moment_.reset();
    anchor_wall_ = clock_();
    anchor_ = frame;
    if (!playing_) {
        playing_ = true;
        played_ = start_;
    }
    jump_ = true;
}

void Playhead::fill(float* out, int frames) {
    float want = held_music_ || muted_ || ending_ ? 0.0F : volume_;
    if (!playing_ || silent_ || (level_ == 0 && want == 0)) {
        std::fill_n(out, std::size_t(frames) * channels, 0.0F);
        if (ending_) silent_ = true;
        return;
    }
    int take = frames;
    if (!held_music_ && !ending_) {
        const double target = anchor_ + (clock_() + latency_ - anchor_wall_) * sample_rate;
        const double drift = target - double(played_);
        if (jump_ || std::abs(drift) > jump_after * sample_rate) {
            if (level_ > 0) {
                jump_ = true; // out where it is first, and in again where it lands
                want = 0;
            } else {
                played_ = std::llround(target);
                source_.seek(played_);
                jump_ = false;
            }
        } else if (std::abs(drift) > close_after * sample_rate) {
            const int most = frames / most_a_buffer;
            take += std::clamp(int(std::lround(drift)), -most, most);
        }
    }
    scratch_.resize(std::size_t(take + 1) * channels);
    source_.read(scratch_.data(), std::size_t(take));
    // The sample after the last, for the interpolation: held, not read ahead.
    scratch_[std::size_t(take) * channels] = scratch_[std::size_t(take - 1) * channels];
    scratch_[std::size_t(take) * channels + 1] = scratch_[std::size_t(take - 1) * channels + 1];
    played_ += take;
    const float step = std::max(volume_, 0.01F) / fade_frames;
    for (int i = 0; i < frames; ++i) {
        const double x = double(i) * take / frames;
        const auto k = std::size_t(x);
        const auto f = float(x - double(k));
        level_ = level_ < want ? std::min(want, level_ + step) : std::max(want, level_ - step);
        for (int c = 0; c < channels; ++c) {
            const float a = scratch_[k * channels + std::size_t(c)];
            const float b = scratch_[(k + 1) * channels + std::size_t(c)];
            out[std::size_t(i) * channels + std::size_t(c)] = (a + (b - a) * f) * level_;
        }
    }
}

} // namespace music
