// The steps of a frame kept as the show makes it: set as the scenes' step watch, it copies the
// frame buffer after every step of the frames asked for (draw, text_over, p, each pass) and
// hands each over once its last step is done. The lab steps through them; the tools draw the
// pictures of how a frame is made from them.
#pragma once

#include "intro/driver/positions.h"
#include "intro/pc/vga.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace run {

struct Step {
    std::string name;                 // "start", then the scene's call: "pensa", "p", "darken(6)"
    std::vector<std::uint8_t> pixels; // the 64000 picture bytes after the step
};

struct FrameSteps {
    long number = 0;                     // the presentation
    intro::SceneFrame at;                // scene 0 for a presentation between scenes
    pc::Palette palette{};               // the DAC's colours as the frame was presented
    pc::Palette shown{};                 // the colours it was shown in (gentle: softened)
    bool gentle = false;                 // the show watched gently (--gentle)
    std::array<std::uint8_t, 768> dac{}; // and its six-bit components
    std::vector<Step> steps;             // "start" first: the buffer as the frame begins
};

// While it lives, the scenes' step watch, on the current machine.
class StepKeeper {
  public:
    using Wanted = std::function<bool(long number)>;
    using Done = std::function<void(FrameSteps& frame)>;
    using Begins = std::function<void(long number)>;
    // `wanted`: whether to keep the steps of presentation `number`; `done`: a kept frame is
    // over. `begins`, if set: a scene frame begins, kept or not, before its first step.
    StepKeeper(Wanted wanted, Done done, Begins begins = {});
    ~StepKeeper();
    StepKeeper(const StepKeeper&) = delete;
    StepKeeper& operator=(const StepKeeper&) = delete;

    // From the machine's presentation watch, for the presentations between scenes too: one
    // that no scene step began is a frame of one step, the buffer presented, over at once.
    // Without these calls only scene frames are kept.
    void presented(long number);
    // The show is over: the frame being kept is done.
    void finish();

    void step(const char* name);

  private:
    Wanted wanted_;
    Done done_;
    Begins begins_;
    std::optional<FrameSteps> frame_;
};

} // namespace run
