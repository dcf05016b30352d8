// Where in the music the speaker is, and the device's samples from there. The show's
// presentations set it, each saying where the music should be heard at that moment; a viewer
// that holds or moves the show pauses and seeks it. Free of SDL, on a clock it is given, so
// that a test can play it buffer by buffer; its owner keeps the calls on the show's thread
// and the device's apart.
#pragma once

#include "intro/music/settings.h"
#include "intro/music/source.h"
#include "intro/pc/follower.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace music {

class Playhead final : public pc::Follower {
  public:
    using Clock = double (*)();
    // `latency`: seconds from a buffer's filling until it is heard.
    Playhead(Source& source, const MusicSettings& settings, double latency, Clock clock);

    // Presentation `number` at `time` on the show's clock, which is the wall clock (the
    // time held went by on it) or the show's own, virtual one (it stood still while held).
    void presented(long number, double time, bool wall_clock);
    void pause() override;
    void resume() override;
    void seek(double show_seconds) override;
    bool toggle_mute() override {
        muted_ = !muted_;
        return muted_;
    }
    // The show is over: the music fades out for good.
    void end() { ending_ = true; }
    // Nothing more is to be heard: faded out at the end, or never begun.
    bool quiet() const { return silent_ || !playing_; }

    // The next `frames` stereo frames for the device.
    void fill(float* out, int frames);

  private:
    double music_now() const; // the music's frame heard now, on the clock it keeps
    void go_on_from(double frame);

    Source& source_;
    Clock clock_;
    double latency_;
    float volume_;
    std::int64_t start_; // the music's frame at the first presentation
    // The show's clock.
    bool started_ = false;
    bool paused_ = false;
    bool wall_clock_ = true;
    double first_ = 0;             // the time of the show's first presentation
    double held_ = 0;              // seconds the show was held on the wall clock since then
    double paused_at_ = 0;         // the clock when it was held
    double last_ = 0;              // the time of the presentation shown last
    std::optional<double> moment_; // the music's frame to go on from when resumed
    // The device's side.
    bool playing_ = false;
    bool muted_ = false;
    bool held_music_ = false;
    bool ending_ = false;
    bool silent_ = false;
    bool jump_ = false;          // to land on the clock's frame, faded out first
    float level_ = 0;            // the gain now, moving to the one wanted a fade's step a frame
    std::int64_t played_ = 0;    // the music's frames given to the device, loops unwrapped
    double anchor_ = 0;          // the music's frame heard at anchor_wall_
    double anchor_wall_ = 0;     // the clock when it was set
    std::vector<float> scratch_; // a buffer's samples, as read
};

} // namespace music
