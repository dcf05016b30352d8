// The step watch's copies of the frame buffer, a frame at a time.
#include "intro/run/steps.h"

#include "intro/driver/scenes.h"
#include "intro/pc/machine.h"
#include "intro/video/video.h"

#include <algorithm>
#include <stdexcept>

namespace run {
namespace {

// Copies the frame buffer at each named step of a wanted scene frame and hands the collected frame
// to done_. The step watch is a plain function, so it reaches the object through this pointer,
// which allows one keeper at a time. A frame opens at "start", takes its palettes at "p" and is
// closed by the next "start" or by a presentation with another number.
StepKeeper* keeper = nullptr;

void watch(const char* step) {
    keeper->step(step);
}

void take_palette(FrameSteps& frame) {
    const pc::Machine& machine = pc::current();
    frame.palette = machine.vga().palette();
    frame.dac = machine.vga().dac();
    frame.shown = machine.shown_palette();
    frame.gentle = machine.gentle();
}

} // namespace

StepKeeper::StepKeeper(Wanted wanted, Done done, Begins begins)
    : wanted_(std::move(wanted)), done_(std::move(done)), begins_(std::move(begins)) {
    keeper = this;
    intro::step_watch = watch;
}

StepKeeper::~StepKeeper() {
    intro::step_watch = nullptr;
    keeper = nullptr;
}

void StepKeeper::step(const char* name) {
    pc::Machine& machine = pc::current();
    const std::string step = name;
    if (step == "start") {
        finish();
        if (machine.stopped() != pc::Stop::none) return;
        // One presentation a scene frame: this frame shows the next one.
        const long number = machine.presentations() + 1;
        if (begins_) begins_(number);
        // Asked again because the machine may have been stopped during begins_.
        if (machine.stopped() != pc::Stop::none || !wanted_(number)) return;
        frame_.emplace();
        frame_->number = number;
        frame_->at = intro::scene_frame_of(number).value_or(intro::SceneFrame{});
    }
    if (!frame_) return;
    frame_->steps.push_back({step, {intro::dbuf, intro::dbuf + intro::picture_bytes}});
    if (step == "p") {
        if (machine.presentations() != frame_->number)
            throw std::logic_error("a scene frame presented more or less than once");
        take_palette(*frame_);
    }
}

// A presentation outside a collected scene frame has no steps, so its picture is taken from video
// memory as a single "p".
void StepKeeper::presented(long number) {
    if (frame_ && frame_->number == number) return; // its "p" step follows
    finish();
    pc::Machine& machine = pc::current();
    if (machine.stopped() != pc::Stop::none || !wanted_(number)) return;
    FrameSteps frame;
    frame.number = number;
    take_palette(frame);
    const auto& memory = machine.vga().memory_view();
    frame.steps.push_back({"p", {memory.begin(), memory.begin() + intro::picture_bytes}});
    done_(frame);
}

void StepKeeper::finish() {
    if (!frame_) return;
    FrameSteps frame = std::move(*frame_);
    // Cleared before the callback, so that no frame is still open while done_ runs.
    frame_.reset();
    done_(frame);
}

} // namespace run
