// The frame files' row: the option that picks them and the directory it names.
#include "intro/hosts/frames/options.h"

#include "intro/hosts/frames/frames.h"

namespace hosts {
namespace {

pc::Status set_dir(FramesSettings& s, std::string_view value) {
    s.dir = std::string(value);
    return {};
}

} // namespace

const HostRow<FramesSettings> frames_row = {
    "frames",
    "--frames",
    "DIR",
    false,
    "no window: write every frame as DIR/frame-00001.png, ... (indexed\n"
    "PNG, the DAC's palette, 5:6 pixel aspect); DIR is made if missing\n"
    "and must hold no frames already",
    false,
    open_frames,
    set_dir,
    nullptr,
    {},
};

} // namespace hosts
