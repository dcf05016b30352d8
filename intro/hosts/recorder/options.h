// The video recorder's settings and its row in the table of hosts, with the options it takes.
#pragma once

#include "intro/hosts/common/option.h"
#include "intro/music/source.h"

#include <string>

namespace hosts {

struct VideoSettings {
    std::string file;             // --video FILE
    bool force = false;           // --force: the file may replace an existing one
    int scale_x = 0, scale_y = 0; // --scale AxB: video pixels a screen pixel; 0: as the
                                  // video format has it
    long show_length = 0;         // presentations in the whole show, for the progress bar
    music::Opened music;          // --music, opened before the host: the file's sound
};

extern const HostRow<VideoSettings> video_row;

// The recorder's code, in its module; linked into the program instead, the weak declaration finds
// it.
extern "C" [[gnu::weak]] const HostModule<VideoSettings> velmoran_host_recorder;

} // namespace hosts
