// The soundtrack of a run: a file of the viewer's choosing, played with the show in the window
// and the terminal through SDL's audio, in time with the presentations. Its code is a module of
// its own, lib/velmoran/music.so, opened only when a run has --music.
#pragma once

#include "intro/music/settings.h"
#include "intro/music/source.h"
#include "intro/pc/follower.h"
#include "intro/pc/host.h"

#include <memory>

namespace music {

// Opens the file the settings name, refusing one that cannot be played with one line that names
// it and what is wrong. A stop signal while it opens leaves `source` null, and no error.
pc::Status open_music(const MusicSettings& settings, std::unique_ptr<Source>& source);

// `host` (a window, a terminal) with the music played along: it starts with the first
// presentation, keeps with the show's clock and ends with a short fade when the display goes
// off; `host`'s Pause key holds it. `follower` is the music, for a viewer that holds or moves
// the show (the lab). Without an audio device, one line on stderr and `host` stays as it was,
// silent, M still the music's key there; then `follower` is null.
void play_along(std::unique_ptr<Source> source, const MusicSettings& settings,
                std::unique_ptr<pc::Host>& host, pc::Follower*& follower);

// What the module exports, as velmoran_music: the version it was built as, which must be the
// program's, and its two calls.
struct MusicModule {
    const char* version;
    pc::Status (*open)(const MusicSettings& settings, std::unique_ptr<Source>& source);
    void (*play_along)(std::unique_ptr<Source> source, const MusicSettings& settings,
                       std::unique_ptr<pc::Host>& host, pc::Follower*& follower);
};

// The module's entry; linked into a test instead, the weak declaration finds it.
extern "C" [[gnu::weak]] const MusicModule velmoran_music;

// The music's module, opened once, or one line naming what is wrong with it.
pc::Status load_music(const MusicModule*& module);

} // namespace music
