// The video recorder's options: what each says in --help and what it sets.
#include "intro/hosts/recorder/options.h"

#include "intro/hosts/recorder/pictures.h"

namespace hosts {
namespace {

// "AxB" with whole numbers from 1 to 8 (2560x1600 at most), or "native" for 1x1.
pc::Status set_scale(VideoSettings& s, std::string_view value) {
    // "native" becomes "1x1" before parsing, so both spellings take one path. The lower bound of 1
    // matters: 0 in VideoSettings means no scale was given, and the format's own is used then.
    auto scale = parse_pair(value == "native" ? "1x1" : value, 1, 8);
    // A lone number such as 3 is no pair but does parse as a count, so it gets the hint about
    // --window-scale. This has to come before the general refusal below, which would catch it too.
    if (!scale && parse_count(value))
        return pc::failed("expected 'native' or AxB (5x6); a window N times 320x240 is "
                          "--window-scale N");
    if (!scale) return pc::failed("expected 'native' or AxB, whole numbers from 1 to 8 (5x6)");
    // a goes across and b down: 5x6 makes 320x200 into 1600x1200.
    s.scale_x = static_cast<int>(scale->a);
    s.scale_y = static_cast<int>(scale->b);
    return {};
}

// The music goes into a video; the animated pictures have no sound.
pc::Status keeps_music(const VideoSettings& s) {
    // Goes by the ending alone, in any case: show.GIF is refused here, while show.mp4 and unknown
    // endings pass. open_video refuses the unknown ones later.
    if (const PictureFormat* picture = picture_format_of(s.file))
        return pc::failed(std::string("option '--music' goes with a video (.mkv, .mov or .mp4), "
                                      "not with a ") +
                          picture->ending + " picture, which has no sound");
    return {};
}

// An option with .parse goes through its function, one with .flag names the member it sets.
// Without --scale both scales stay 0.
constexpr Option<VideoSettings> options[] = {
    {.name = "--scale",
     .value = "AxB",
     .help = "video pixels for each screen pixel, across x down, whole numbers\n"
             "from 1 to 8, or native for 1x1 (default 1x1 for .mkv and .mov, 5x6\n"
             "for .mp4 and the pictures); video players show 4:3 whatever the\n"
             "scale, browsers a picture's pixels square (native: 8:5)",
     .kind = Kind::parsed,
     .parse = set_scale},
    {.name = "--force",
     .help = "let --video replace an existing file; a link is replaced itself,\n"
             "not the file it leads to",
     .flag = &VideoSettings::force},
};

} // namespace

// The file name is kept as text, and its ending picks the writer only in open_video. The header's
// extern declaration lets other sources link to this const row.
const HostRow<VideoSettings> video_row = {
    .name = "video",
    .pick = {.name = "--video",
             .value = "FILE",
             .help = "no window: write the show as one video file, by its ending:\n"
                     ".mkv lossless (FFV1), .mov lossless with exact timestamps,\n"
                     ".mp4 H.264 for sharing (1600x1200); or as a looping picture:\n"
                     ".apng and .webp every frame exact, .gif every frame exact but\n"
                     "only every second one (browsers slow a faster GIF to 10 frames\n"
                     "a second); written without a name (or under a short hidden one)\n"
                     "and named when it is complete",
             .kind = Kind::text,
             .text = &VideoSettings::file},
    .options_title = "With --video",
    .options = options,
    .music = Music::encoded,
    .music_into = &VideoSettings::music,
    .keeps_music = keeps_music,
    .module = {"recorder", &velmoran_host_recorder},
};

} // namespace hosts
