// The soundtrack of a run: a file of the viewer's choosing, played with the show in the window
// and the terminal through SDL's audio, in time with the presentations. Its code is a module of
// its own, lib/velmoran/music.so, opened only when a run has --music.
#pragma once

#include "intro/music/settings.h"
#include "intro/music/source.h"
#include "intro/pc/host.h"

#include <memory>

namespace music {

// What a viewer that holds or moves the show tells its music.
class Control {
  public:
    virtual ~Control() = default;
    // The show is held: the music fades out and waits.
    virtual void pause() = 0;
    // The show goes on: the music from where it waits (or from where seek() put it).
    virtual void resume() = 0;
    // The next presentation is `show_seconds` after the show's first one: the music goes on
    // from that point of it.
    virtual void seek(double show_seconds) = 0;
};

// Opens the file the settings name, refusing one that cannot be played with one line that names
// it and what is wrong.
pc::Status open_music(const MusicSettings& settings, std::unique_ptr<Source>& source);

// `host` (a window, a terminal) with the music played along: it starts with the first
// presentation, keeps with the show's clock and ends with a short fade when the display goes
// off. Without an audio device, one line on stderr and `host` stays as it was, silent; then
// `control` is null.
void play_along(std::unique_ptr<Source> source, const MusicSettings& settings,
                std::unique_ptr<pc::Host>& host, Control*& control);

// What the module exports, as velmoran_music: the version it was built as, which must be the
// program's, and its two calls.
struct MusicModule {
    const char* version;
    pc::Status (*open)(const MusicSettings& settings, std::unique_ptr<Source>& source);
    void (*play_along)(std::unique_ptr<Source> source, const MusicSettings& settings,
                       std::unique_ptr<pc::Host>& host, Control*& control);
};

// The module's entry; linked into a test instead, the weak declaration finds it.
extern "C" [[gnu::weak]] const MusicModule velmoran_music;

// The music's module, opened once, or one line naming what is wrong with it.
pc::Status load_music(const MusicModule*& module);

} // namespace music
