// The music played along with a live host through SDL's audio. The show's presentations set
// the clock: each one says where in the music the sound should be at that moment, and the
// device's callback, knowing how far ahead of the speaker it writes, gives the samples due
// there, taking a few more or fewer a buffer to close a small drift and jumping for a large one.
#include "intro/music/music.h"

#include "intro/music/decoder.h"

#include "intro/pc/message.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace music {

pc::Status open_music(const MusicSettings& settings, std::unique_ptr<Source>& source) {
    auto d = std::make_unique<Decoder>();
    d->set_loop(settings.loop);
    if (pc::Status s = d->open(settings.file, settings.start); !s.ok()) return s;
    source = std::move(d);
    return {};
}

namespace {

constexpr int buffer_frames = 1024;   // a callback's samples: 21 ms
constexpr int fade_frames = 960;      // 20 ms: in and out without a click
constexpr double jump_after = 0.030;  // seconds adrift that are jumped rather than closed
constexpr double close_after = 0.001; // seconds adrift left alone
constexpr int most_a_buffer = 100;    // closing a drift takes at most 1 % more or fewer samples

class Speaker final : public Control {
  public:
    Speaker(std::unique_ptr<Source> decoder, const MusicSettings& settings)
        : decoder_(std::move(decoder)), volume_(float(settings.volume)),
          start_(std::llround(settings.start * sample_rate)) {}
    ~Speaker() override { close(); }
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Opens the default device, or says in one line why there is none.
    pc::Status open() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // Ctrl-C and SIGTERM are the machine's
        SDL_SetHint(SDL_HINT_APP_NAME, "VELMORAN");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return failed();
        initialised_ = true;
        SDL_AudioSpec want{};
        want.freq = sample_rate;
        want.format = AUDIO_F32SYS;
        want.channels = channels;
        want.samples = buffer_frames;
        want.callback = feed;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) return failed();
        // What is written now is heard once the buffer before it has played.
        latency_ = double(have.samples) / sample_rate;
        SDL_PauseAudioDevice(device_, 0);
        return {};
    }

    // Presentation `number` at `time` on the show's clock. A run that starts later in the show
    // (--at) drew the presentations before on the clock, so the music starts as far in.
    void presented(long number, double time) {
        if (seek_to_) {
            first_ = time - *seek_to_;
            held_ = 0;
            seek_to_.reset();
        } else if (!started_) {
            first_ = number <= 1 ? time : 0;
        }
        started_ = true;
        if (paused_) return;
        const double at = time - first_ - held_;
        SDL_LockAudioDevice(device_);
        anchor_wall_ = pc::wall_seconds();
        anchor_ = double(start_) + at * sample_rate;
        if (!playing_) {
            playing_ = true;
            played_ = start_;
        }
        SDL_UnlockAudioDevice(device_);
    }

    void toggle_mute() {
        SDL_LockAudioDevice(device_);
        muted_ = !muted_;
        SDL_UnlockAudioDevice(device_);
    }

    void pause() override {
        if (paused_) return;
        paused_ = true;
        paused_at_ = pc::wall_seconds();
        SDL_LockAudioDevice(device_);
        held_music_ = true;
        SDL_UnlockAudioDevice(device_);
    }

    void resume() override {
        if (!paused_) return;
        paused_ = false;
        held_ += pc::wall_seconds() - paused_at_;
        SDL_LockAudioDevice(device_);
        held_music_ = false;
        // On from where it waits, until the next presentation sets the clock.
        anchor_wall_ = pc::wall_seconds();
        anchor_ = double(played_) - latency_ * sample_rate;
        SDL_UnlockAudioDevice(device_);
    }

    void seek(double show_seconds) override { seek_to_ = show_seconds; }

    // The show is over: the music fades out, and the device closes once the fade is heard.
    void end() {
        if (device_ == 0) return;
        SDL_LockAudioDevice(device_);
        ending_ = true;
        SDL_UnlockAudioDevice(device_);
        const double give_up = pc::wall_seconds() + 0.25;
        for (;;) {
            SDL_LockAudioDevice(device_);
            const bool quiet = silent_ || !playing_;
            SDL_UnlockAudioDevice(device_);
            if (quiet || pc::wall_seconds() > give_up) break;
            SDL_Delay(2);
        }
        SDL_Delay(Uint32(latency_ * 1000) + 10);
        close();
        if (!decoder_->fault().empty()) pc::report(decoder_->fault() + "; silence after it");
    }

  private:
    static pc::Status failed() {
        return pc::failed(std::string("no audio device for the music (") + SDL_GetError() +
                          "); the show plays silent");
    }

    void close() {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialised_ = false;
    }

    static void SDLCALL feed(void* self, Uint8* stream, int bytes) {
        static_cast<Speaker*>(self)->fill(reinterpret_cast<float*>(stream),
                                          bytes / int(sizeof(float) * channels));
    }

    // On SDL's audio thread, the device locked.
    void fill(float* out, int frames) {
        const float want = held_music_ || muted_ || ending_ ? 0.0F : volume_;
        if (!playing_ || silent_ || (level_ == 0 && want == 0)) {
            std::fill_n(out, std::size_t(frames) * channels, 0.0F);
            if (ending_) silent_ = true;
            return;
        }
        int take = frames;
        if (!held_music_ && !ending_) {
            const double target =
                anchor_ + (pc::wall_seconds() + latency_ - anchor_wall_) * sample_rate;
            const double drift = target - double(played_);
            if (std::abs(drift) > jump_after * sample_rate) {
                played_ = std::llround(target);
                decoder_->seek(played_);
                level_ = 0; // faded in again from where it lands
            } else if (std::abs(drift) > close_after * sample_rate) {
                const int most = frames / most_a_buffer;
                take += std::clamp(int(std::lround(drift)), -most, most);
            }
        }
        scratch_.resize(std::size_t(take + 1) * channels);
        decoder_->read(scratch_.data(), std::size_t(take));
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

    SDL_AudioDeviceID device_ = 0;
    bool initialised_ = false;
    double latency_ = 0;
    // The show's clock, on the main thread.
    bool started_ = false;
    bool paused_ = false;
    double first_ = 0;     // the first presentation's time
    double held_ = 0;      // seconds the show was held since then
    double paused_at_ = 0; // the wall clock when it was held
    std::optional<double> seek_to_;
    // Shared with the callback, under the device's lock.
    std::unique_ptr<Source> decoder_;
    float volume_;
    std::int64_t start_; // the music's frame at the first presentation
    bool playing_ = false;
    bool muted_ = false;
    bool held_music_ = false;
    bool ending_ = false;
    bool silent_ = false;
    float level_ = 0;            // the gain now, moving to the one wanted a fade's step a frame
    std::int64_t played_ = 0;    // the music's frames given to the device, loops unwrapped
    double anchor_ = 0;          // the music's frame due at anchor_wall_
    double anchor_wall_ = 0;     // the wall clock at the last presentation
    std::vector<float> scratch_; // a callback's samples, as read
};

// The live host with the speaker beside it.
class WithMusic final : public pc::Host {
  public:
    WithMusic(std::unique_ptr<pc::Host> host, std::unique_ptr<Speaker> speaker)
        : host_(std::move(host)), speaker_(std::move(speaker)) {}

    pc::Status display_on() override { return host_->display_on(); }
    bool show_text(std::string_view text) override { return host_->show_text(text); }
    pc::Status display_off(bool cut_short) override {
        speaker_->end();
        return host_->display_off(cut_short);
    }
    pc::Status show(const pc::Frame& frame) override {
        pc::Status s = host_->show(frame);
        speaker_->presented(frame.number, frame.time);
        return s;
    }
    pc::Input poll() override {
        pc::Input input = host_->poll();
        for (int i = 0; i < input.mutes; ++i) speaker_->toggle_mute();
        return input;
    }
    bool real_time() const override { return host_->real_time(); }
    void idle(double seconds) override { host_->idle(seconds); }

  private:
    std::unique_ptr<pc::Host> host_;
    std::unique_ptr<Speaker> speaker_; // closed before the host, whose SDL may end with it
};

} // namespace

void play_along(std::unique_ptr<Source> decoder, const MusicSettings& settings,
                std::unique_ptr<pc::Host>& host, Control*& control) {
    control = nullptr;
    auto speaker = std::make_unique<Speaker>(std::move(decoder), settings);
    if (pc::Status s = speaker->open(); !s.ok()) {
        pc::report(s.error);
        return;
    }
    control = speaker.get();
    host = std::make_unique<WithMusic>(std::move(host), std::move(speaker));
}

extern "C" const MusicModule velmoran_music{INTRO_VERSION, open_music, play_along};

} // namespace music
