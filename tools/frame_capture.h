// A scene frame stopped after each of its steps: the show runs headless on the effect library,
// and the scenes' step watch hands over the frame buffer after every step of the frames asked
// for. frame_steps draws them; its tests hold them against the golden record.
#pragma once

#include "intro/driver/positions.h"
#include "intro/pc/vga.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// Where the frames fall, as the program's --at counts them.
using intro::between_scenes;
using intro::presentation_of;
using intro::scene_frame_of;
using intro::SceneFrame;

struct Step {
    std::string name;                 // "start", then the scene's call: "pensa", "p", "darken(6)"
    std::vector<std::uint8_t> pixels; // dbuf's 64000 picture bytes after the step
};

struct FrameSteps {
    long number = 0; // the presentation
    SceneFrame at;
    pc::Palette palette{};   // the DAC's colours as the frame was presented
    std::vector<Step> steps; // "start" first: the buffer as the frame begins
};

// Runs the show from its start, on a virtual clock with no key, where intro.pcx is in the
// current directory, and gives `done` every scene frame that `wanted` takes, in order, once its
// last step is over. The run ends early after the frame numbered `last`. Writes nothing.
void capture_frames(const std::function<bool(long number)>& wanted, long last,
                    const std::function<void(const FrameSteps&)>& done);

} // namespace tools
