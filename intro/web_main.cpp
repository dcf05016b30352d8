// The browser build's entry: the page calls intro_run() once for each run of the show, each on
// a fresh instance of the program, and reads the exit status from the promise it gets back.
//
// It stands in for main.cpp, which the browser build leaves out. The page has no command line,
// so the table of hosts and options has nothing to pick: the show runs on the page's host at
// the VGA's rate. And under Asyncify a main() that sleeps returns to the browser at its first
// wait, which the runtime would take for the end of the program; an asynchronous call of this
// function ends when the show does. A picture that cannot be loaded still ends the instance
// with exit(1), which the page catches.
#include "intro/driver/positions.h"
#include "intro/hosts/web/web.h"
#include "intro/pc/message.h"
#include "intro/run/play.h"
#include "intro/run/run.h"

#include <emscripten.h>

#include <string>

// `lab`: the lab instead of the show, paused at `at` (the page's ?lab). `loop`: the show again
// and again until a key (the page's ?loop). `at`: where it starts, as --at takes it ("436" or
// "5:40"; empty: at the start), the page's ?at=. What the command line refuses of these is
// refused here by the same checks, in the page's words, with status 2. `gentle`: the colours
// shown softened, as --gentle has them (the page's ?gentle, or a viewer's system that asks for
// less motion).
extern "C" EMSCRIPTEN_KEEPALIVE int intro_run(int loop, const char* at, int lab, int gentle) {
    run::Settings settings;
    settings.loop = loop != 0;
    settings.lab = lab != 0;
    if (at != nullptr && *at != '\0') {
        if (pc::Status wrong = run::set_place(settings.from, at); !wrong.ok()) {
            pc::report("invalid value '" + std::string(at) + "' for " + run::page_names.at + ": " +
                       wrong.error);
            return 2;
        }
    }
    if (pc::Status wrong = run::check(settings, {}, run::page_names); !wrong.ok()) {
        pc::report(wrong.error);
        return 2;
    }
    pc::MachineOptions options;
    options.gentle = gentle != 0;
    run::Run run(hosts::make_page(settings.lab), run::machine_for(settings, options),
                 settings.content);
    return run::play(run, settings, &hosts::page_music());
}

// The page lab's animated picture: the scene that presentation `number` is in (or that
// presentation alone, between scenes), as a GIF the page saves (make_picture_page()).
extern "C" EMSCRIPTEN_KEEPALIVE int intro_picture(int number) {
    pc::MachineOptions options;
    options.shown_from = options.shown_until = number;
    if (const auto at = intro::scene_frame_of(number)) {
        options.shown_from = intro::scenes_shown[at->scene - 1].first;
        options.shown_until = intro::scenes_shown[at->scene - 1].last;
    }
    run::Run run(hosts::make_picture_page(), options);
    return run.play(options.shown_from);
}
