// A scene frame stopped after each of its steps: the show runs headless on the effect library,
// and the scenes' step watch hands over the frame buffer after every step of the frames asked
// for. frame_steps draws them; its tests hold them against the golden record.
#pragma once

#include "intro/pc/vga.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// A presentation as a scene frame: scene 1..8, frame 1.. within it.
struct SceneFrame {
    int scene = 0;
    int frame = 0;
};

// The scene frame presentation `number` shows (1 is the first presentation, as the hosts
// count), or nothing for the frames between scenes and numbers outside the show.
std::optional<SceneFrame> scene_frame_of(long number);
// The presentation of a scene frame that exists.
long presentation_of(SceneFrame at);
// What presentation `number` (1..795) shows when it is not a scene frame: "the white flash".
std::string between_scenes(long number);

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
