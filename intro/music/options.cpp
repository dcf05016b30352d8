// The soundtrack's options.
#include "intro/music/options.h"

#include "intro/component/module.h"
#include "intro/music/music.h"

namespace music {
namespace {

// Turns the soundtrack's command line into MusicSettings and finds the code that plays it. The
// table's entries write straight into the settings; check_music judges them together once they are
// all set, and load_music yields the module's calls, from the program itself or from a shared
// library.
constexpr component::Option<MusicSettings> options[] = {
    {.name = "--music",
     .value = "FILE",
     .help = "play FILE along with the show in the window or the terminal, or\n"
             "put it in --video's file (FLAC in .mkv, ALAC in .mov, AAC in\n"
             ".mp4); any audio file FFmpeg reads, or the audio of a video\n"
             "file; M mutes it",
     .kind = component::Kind::text,
     .expected = "the name of a file of music",
     .text = &MusicSettings::file},
    {.name = "--music-start",
     .value = "SECONDS",
     .help = "start the music SECONDS into its file (default 0)",
     .kind = component::Kind::number,
     .expected = "a number of seconds, 0 or more",
     .most = 1e9,
     .number =
         [](MusicSettings& s, double seconds) {
             s.start = seconds;
             // Kept apart from the value, so that an explicit 0, equal to the default, still
             // counts as given in check_music.
             s.start_given = true;
         }},
    {.name = "--volume",
     .value = "PERCENT",
     .help = "the music's volume, 0 to 200 (default 100)",
     .kind = component::Kind::number,
     .expected = "a percentage from 0 to 200",
     .most = 200,
     .number =
         [](MusicSettings& s, double percent) {
             // A factor: 150 becomes 1.5.
             s.volume = percent / 100;
             s.volume_given = true;
         }},
};

} // namespace

const std::span<const component::Option<MusicSettings>> music_options = options;

pc::Status check_music(const MusicSettings& settings) {
    // With both given and no file, the message names --music-start alone.
    if (settings.file.empty() && (settings.start_given || settings.volume_given))
        return pc::failed(std::string("option '") +
                          (settings.start_given ? "--music-start" : "--volume") +
                          "' goes with '--music'");
    return {};
}

pc::Status load_music(const MusicModule*& module) {
    // A weak symbol's address is null when nothing linked in defines it, and then the library is
    // opened.
    module = &velmoran_music;
    if (module == nullptr) {
        const void* entry = nullptr;
        if (pc::Status s = component::load_module("music", "velmoran_music", entry); !s.ok())
            return s;
        module = static_cast<const MusicModule*>(entry);
    }
    // On a mismatch `module` is already set, so callers must go by the status, not the pointer.
    return component::check_module_version("music", module->version);
}

} // namespace music
