// The show run for a look inside its frames: the step keeper copies the frame buffer after each
// step of a wanted frame, and the machine is stopped once the last wanted frame is over.
#include "tools/frame_capture.h"

#include "intro/driver/intro.h"
#include "intro/driver/scenes.h"
#include "intro/geometry/geometry.h"
#include "intro/pc/machine.h"
#include "intro/pc/null_host.h"
#include "intro/video/video.h"

namespace tools {

void capture_frames(const std::function<bool(long number)>& wanted, long last,
                    const std::function<void(const FrameSteps&)>& done) {
    intro::reset_globals();
    pc::Machine machine(pc::make_null_host(), {0.0, {}});
    const pc::UseMachine use(machine);
    run::StepKeeper keeper(wanted, [&](FrameSteps& frame) {
        done(frame);
        if (frame.number >= last) machine.stop(pc::Stop::closed);
    });
    // What intro::main() does before the closing flash and text.
    intro::build_tables();
    intro::cleer();
    intro::setmode(0x13);
    intro::timeline();
    keeper.finish();
}

} // namespace tools
