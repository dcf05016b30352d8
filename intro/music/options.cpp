// The soundtrack's options.
#include "intro/music/options.h"

#include "intro/hosts/common/module.h"
#include "intro/music/music.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace music {
namespace {

// A finite number from 0 to `most`, and nothing else.
std::optional<double> parse_number(std::string_view s, double most) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops at the first character it cannot use, so "12s" parses as 12 and only the
    // test of `end` refuses it. It also reads "inf" and "nan", which isfinite turns away.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0 || v > most)
        return std::nullopt;
    return v;
}

pc::Status set_file(MusicSettings& s, std::string_view value) {
    // An empty name means no soundtrack in the settings, so it cannot be taken as a file.
    if (value.empty()) return pc::failed("expected the name of a file of music");
    s.file = std::string(value);
    return {};
}

pc::Status set_start(MusicSettings& s, std::string_view value) {
    auto v = parse_number(value, 1e9);
    if (!v) return pc::failed("expected a number of seconds, 0 or more");
    s.start = *v;
    // Kept apart from the value, so that check_music also refuses "--music-start 0" without a
    // file, though 0 is the default.
    s.start_given = true;
    return {};
}

pc::Status set_volume(MusicSettings& s, std::string_view value) {
    auto v = parse_number(value, 200);
    if (!v) return pc::failed("expected a percentage from 0 to 200");
    // A percentage becomes a factor: 150 gives 1.5.
    s.volume = *v / 100;
    s.volume_given = true;
    return {};
}

constexpr hosts::Option<MusicSettings> options[] = {
    {"--music", "FILE",
     "play FILE along with the show in the window or the terminal, or\n"
     "put it in --video's file (FLAC in .mkv, ALAC in .mov, AAC in\n"
     ".mp4); any audio file FFmpeg reads, or the audio of a video\n"
     "file; M mutes it",
     set_file},
    {"--music-start", "SECONDS", "start the music SECONDS into its file (default 0)", set_start},
    {"--volume", "PERCENT", "the music's volume, 0 to 200 (default 100)", set_volume},
};

} // namespace

const std::span<const hosts::Option<MusicSettings>> music_options = options;

pc::Status check_music(const MusicSettings& settings) {
    // With both options given, the message names only --music-start.
    if (settings.file.empty() && (settings.start_given || settings.volume_given))
        return pc::failed(std::string("option '") +
                          (settings.start_given ? "--music-start" : "--volume") +
                          "' goes with '--music'");
    return {};
}

pc::Status load_music(const MusicModule*& module) {
    // The address of a weak symbol is null when no definition is linked in; only then is the
    // module loaded from outside.
    module = &velmoran_music;
    if (module == nullptr) {
        const void* entry = nullptr;
        if (pc::Status s = hosts::load_module("music", "velmoran_music", entry); !s.ok()) return s;
        module = static_cast<const MusicModule*>(entry);
    }
    // Checked for a linked module too. On a mismatch `module` is already set, so the status
    // decides whether it may be used.
    return hosts::check_module_version("music", module->version);
}

} // namespace music
