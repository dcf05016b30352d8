// The show run for a look inside its frames: the step watch copies the frame buffer after each
// step of a wanted frame, and the machine is stopped once the last wanted frame is over.
#include "tools/frame_capture.h"

#include "intro/driver/intro.h"
#include "intro/driver/scenes.h"
#include "intro/geometry/geometry.h"
#include "intro/pc/machine.h"
#include "intro/video/video.h"

#include <stdexcept>

namespace tools {
namespace {

class Capture {
  public:
    Capture(pc::Machine& machine, const std::function<bool(long)>& wanted, long last,
            const std::function<void(const FrameSteps&)>& done)
        : machine_(machine), wanted_(wanted), last_(last), done_(done) {}

    void step(const char* name) {
        const std::string step = name;
        if (step == "start") {
            finish();
            if (machine_.stopped() != pc::Stop::none) return;
            // One presentation a scene frame: this frame shows the next one.
            const long number = machine_.presentations() + 1;
            if (!wanted_(number)) return;
            frame_.emplace();
            frame_->number = number;
            frame_->at = *scene_frame_of(number);
        }
        if (!frame_) return;
        frame_->steps.push_back({step, {intro::dbuf, intro::dbuf + intro::picture_bytes}});
        if (step == "p") {
            if (machine_.presentations() != frame_->number)
                throw std::logic_error("a scene frame presented more or less than once");
            frame_->palette = machine_.vga().palette();
        }
    }

    // The frame being kept is over: the next begins, or the show has ended.
    void finish() {
        if (!frame_) return;
        done_(*frame_);
        const bool was_last = frame_->number >= last_;
        frame_.reset();
        if (was_last) machine_.stop(pc::Stop::closed);
    }

  private:
    pc::Machine& machine_;
    const std::function<bool(long)>& wanted_;
    long last_;
    const std::function<void(const FrameSteps&)>& done_;
    std::optional<FrameSteps> frame_;
};

Capture* capture = nullptr;

void watch(const char* step) {
    capture->step(step);
}

// The watch set for one run, and taken away however the run ends.
class Watching {
  public:
    explicit Watching(Capture& run) {
        capture = &run;
        intro::step_watch = watch;
    }
    ~Watching() {
        intro::step_watch = nullptr;
        capture = nullptr;
    }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;
};

} // namespace

void capture_frames(const std::function<bool(long number)>& wanted, long last,
                    const std::function<void(const FrameSteps&)>& done) {
    intro::reset_globals();
    pc::Machine machine(pc::make_null_host(), {0.0, {}});
    const pc::UseMachine use(machine);
    Capture run(machine, wanted, last, done);
    const Watching watching(run);
    // What intro::main() does before the closing flash and text.
    intro::build_tables();
    intro::cleer();
    intro::setmode(0x13);
    intro::timeline();
    run.finish();
}

} // namespace tools
