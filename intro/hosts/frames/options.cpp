// The frame files' row: the option that picks them and the directory it names.
#include "intro/hosts/frames/options.h"

#include "intro/hosts/frames/frames.h"

namespace hosts {

const HostRow<FramesSettings> frames_row = {
    .name = "frames",
    .pick = {.name = "--frames",
             .value = "DIR",
             .help = "no window: write every frame as DIR/frame-00001.png, ... (indexed\n"
                     "PNG, the DAC's palette, 5:6 pixel aspect); DIR is made if missing\n"
                     "and must hold no frames already",
             .kind = Kind::text,
             .text = &FramesSettings::dir},
    .open = open_frames,
};

} // namespace hosts
