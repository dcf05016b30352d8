// What the command line asked for: the host it picked, the machine's options, the run's own
// settings, and each host's (declared in its folder, beside its options).
#pragma once

#include "intro/driver/scenes.h"
#include "intro/hosts/frames/options.h"
#include "intro/hosts/recorder/options.h"
#include "intro/hosts/terminal/options.h"
#include "intro/hosts/window/options.h"
#include "intro/music/settings.h"
#include "intro/pc/machine.h"
#include "intro/run/settings.h"

namespace hosts {

struct HostEntry;

// The recorder's settings, its progress bar counting towards the whole show.
inline VideoSettings whole_show_video() {
    VideoSettings v;
    v.show_length = intro::full_run_shown;
    return v;
}

struct Settings {
    const HostEntry* host = nullptr; // picked by its option; null: the default hosts
    pc::MachineOptions machine;      // --fps, --key-after
    run::Settings run;               // --at, --until, --loop, --lab, the saver, the content
    WindowSettings window;
    TerminalSettings terminal;
    FramesSettings frames;
    VideoSettings video = whole_show_video();
    music::MusicSettings music; // --music and its options
};

} // namespace hosts
