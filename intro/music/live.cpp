// The music played along with a live host through SDL's audio: the host's presentations, and
// a viewer holding or moving the show, set the playhead's clock, and the device's callback
// takes its samples from it.
#include "intro/music/music.h"

#include "intro/music/decoder.h"
#include "intro/music/playhead.h"

#include "intro/component/sdl_messages.h"

#include "intro/pc/message.h"
#include "intro/pc/process.h"

#include <SDL.h>
#include <alsa/asoundlib.h>

#include <cstdio>
#include <optional>
#include <string>

namespace music {

pc::Status open_music(const MusicSettings& settings, std::unique_ptr<Source>& source) {
    auto d = std::make_unique<Decoder>();
    d->set_loop(settings.loop);
    if (pc::Status s = d->open(settings.file, settings.start, settings.goes_back); !s.ok()) {
        // Stopped while it opened (a FIFO waiting for its writer): no music, and the run ends
        // as stopped.
        if (pc::waiting_stop_signal() != 0) return {};
        return s;
    }
    source = std::move(d);
    return {};
}

namespace {

constexpr int buffer_frames = 1024; // a callback's samples: 21 ms

// ALSA's library prints its own lines on stderr (eight of them where there is no sound card)
// when SDL tries it; the program says in one line of its own what came of the device.
void alsa_says_nothing(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                       const char* /*fmt*/, ...) {}

// The default device, fed from the playhead on SDL's audio thread; the show's calls reach the
// playhead under the device's lock.
class Speaker final : public pc::Follower {
  public:
    Speaker(std::unique_ptr<Source> decoder, MusicSettings settings)
        : decoder_(std::move(decoder)), settings_(std::move(settings)) {}
    ~Speaker() override { close(); }
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    // Opens the default device, or says in one line why there is none.
    pc::Status open() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // Ctrl-C and SIGTERM are the machine's
        SDL_SetHint(SDL_HINT_APP_NAME, "VELMORAN");
        component::route_sdl_messages();
        snd_lib_error_set_handler(alsa_says_nothing);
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
        playhead_.emplace(*decoder_, settings_, latency_, pc::wall_seconds);
        SDL_PauseAudioDevice(device_, 0);
        return {};
    }

    void presented(long number, double time, bool wall_clock) {
        Locked lock(device_);
        playhead_->presented(number, time, wall_clock);
        lost_device(time);
    }
    bool toggle_mute() override {
        Locked lock(device_);
        return playhead_->toggle_mute();
    }
    void pause() override {
        Locked lock(device_);
        playhead_->pause();
    }
    void resume() override {
        Locked lock(device_);
        playhead_->resume();
    }
    void seek(double show_seconds) override {
        Locked lock(device_);
        playhead_->seek(show_seconds);
    }

    // The show is over: the music fades out, and the device closes once the fade is heard.
    void end() {
        if (device_ == 0) return;
        {
            Locked lock(device_);
            playhead_->end();
        }
        const double give_up = pc::wall_seconds() + 0.25;
        for (;;) {
            bool quiet = false;
            {
                Locked lock(device_);
                quiet = playhead_->quiet();
            }
            if (quiet || pc::wall_seconds() > give_up) break;
            SDL_Delay(2);
        }
        SDL_Delay(Uint32(latency_ * 1000) + 10);
        lost_device(-1);
        close();
        if (!decoder_->fault().empty()) pc::report(decoder_->fault() + "; silence after it");
    }

  private:
    // The device's callback kept out while the show's thread changes the playhead.
    class Locked {
      public:
        explicit Locked(SDL_AudioDeviceID device) : device_(device) {
            SDL_LockAudioDevice(device_);
        }
        ~Locked() { SDL_UnlockAudioDevice(device_); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

      private:
        SDL_AudioDeviceID device_;
    };

    // A device that went away mid-show (unplugged, a server gone, a write that failed) takes
    // no more samples, and SDL says so only in its status (with no reason): one line, once,
    // with the show's time where it is known (`time` >= 0).
    void lost_device(double time) {
        if (said_lost_ || device_ == 0 || SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED)
            return;
        said_lost_ = true;
        std::string line = "the audio device stopped";
        if (time >= 0) {
            char at[32];
            std::snprintf(at, sizeof at, " %.2f s into the show", time);
            line += at;
        }
        pc::report(line + "; the music stopped with it, and the show goes on silent");
    }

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
        static_cast<Speaker*>(self)->playhead_->fill(reinterpret_cast<float*>(stream),
                                                     bytes / int(sizeof(float) * channels));
    }

    std::unique_ptr<Source> decoder_;
    MusicSettings settings_;
    SDL_AudioDeviceID device_ = 0;
    bool initialised_ = false;
    bool said_lost_ = false;
    double latency_ = 0;
    std::optional<Playhead> playhead_; // on the device's samples, once it is open
};

// The live host with the speaker beside it, which the host's Pause key holds too.
class WithMusic final : public pc::Host {
  public:
    WithMusic(std::unique_ptr<pc::Host> host, std::unique_ptr<Speaker> speaker)
        : host_(std::move(host)), speaker_(std::move(speaker)) {
        host_->set_follower(speaker_.get());
    }
    ~WithMusic() override { host_->set_follower(nullptr); }
    WithMusic(const WithMusic&) = delete;
    WithMusic& operator=(const WithMusic&) = delete;

    pc::Status display_on() override { return host_->display_on(); }
    bool show_text(std::string_view text) override { return host_->show_text(text); }
    pc::Status display_off(bool cut_short) override {
        speaker_->end();
        return host_->display_off(cut_short);
    }
    pc::Status show(const pc::Frame& frame) override {
        pc::Status s = host_->show(frame);
        // The lab presents at once and paces the show itself: it says where the show is.
        if (host_->lab_screen() == nullptr)
            speaker_->presented(frame.number, frame.time, host_->real_time());
        return s;
    }
    pc::Input poll() override {
        pc::Input input = host_->poll();
        for (int i = 0; i < input.mutes; ++i) speaker_->toggle_mute();
        return input;
    }
    bool real_time() const override { return host_->real_time(); }
    void idle(double seconds) override { host_->idle(seconds); }
    pc::LabScreen* lab_screen() override { return host_->lab_screen(); }

  private:
    std::unique_ptr<pc::Host> host_;
    std::unique_ptr<Speaker> speaker_; // closed before the host, whose SDL may end with it
};

// The music asked for with no device to play it on: M is still the music's key, muting nothing.
class Silence final : public pc::Follower {
  public:
    void pause() override {}
    void resume() override {}
    void seek(double /*show_seconds*/) override {}
};

} // namespace

void play_along(std::unique_ptr<Source> decoder, const MusicSettings& settings,
                std::unique_ptr<pc::Host>& host, pc::Follower*& follower) {
    follower = nullptr;
    auto speaker = std::make_unique<Speaker>(std::move(decoder), settings);
    if (pc::Status s = speaker->open(); !s.ok()) {
        pc::report(s.error);
        static Silence silence;
        host->set_follower(&silence);
        return;
    }
    follower = speaker.get();
    host = std::make_unique<WithMusic>(std::move(host), std::move(speaker));
}

extern "C" const MusicModule velmoran_music{INTRO_VERSION, open_music, play_along};

} // namespace music
