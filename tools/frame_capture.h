// A scene frame stopped after each of its steps: the show runs headless on the effect library,
// and the step keeper hands over the frame buffer after every step of the frames asked for.
// frame_steps draws them; its tests hold them against the golden record.
#pragma once

#include "intro/driver/positions.h"
#include "intro/pc/vga.h"
#include "intro/run/steps.h"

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

using run::FrameSteps;
using run::Step;

// Runs the show from its start, on a virtual clock with no key, where intro.pcx is in the
// current directory, and gives `done` every scene frame that `wanted` takes, in order, once its
// last step is over. The run ends early after the frame numbered `last`. Writes nothing.
void capture_frames(const std::function<bool(long number)>& wanted, long last,
                    const std::function<void(const FrameSteps&)>& done);

} // namespace tools
