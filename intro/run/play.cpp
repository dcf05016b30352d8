// The run played as its settings say.
#include "intro/run/play.h"

#include "intro/pc/message.h"
#include "intro/run/lab.h"

namespace run {

// Chooses the lab first, then the repeated show, then a single play, so the lab wins over the
// other settings; the remix argument is handed over before the lab's play() takes control.
int play(Run& run, const Settings& settings, pc::Follower* music) {
    if (settings.lab) {
        LabScreen* screen = run.host().lab_screen();
        if (screen == nullptr) {
            pc::report("the lab needs a window, and none could be opened");
            return 1;
        }
        Lab lab(run, *screen, settings.from, music);
        if (!settings.remix.empty()) lab.carry({"--remix", settings.remix});
        return lab.play();
    }
    return settings.loop || settings.saver ? run.loop() : run.play(settings.from);
}

} // namespace run
