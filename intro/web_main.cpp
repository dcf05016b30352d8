// The browser build's entry: the page calls intro_run() once for each run of the show, each on
// a fresh instance of the program, and reads the exit status from the promise it gets back.
//
// It stands in for main.cpp, which the browser build leaves out. The page has no command line,
// so the table of hosts and options has nothing to pick: the show runs on the page's host at
// the VGA's rate. And under Asyncify a main() that sleeps returns to the browser at its first
// wait, which the runtime would take for the end of the program; an asynchronous call of this
// function ends when the show does. A picture that cannot be loaded still ends the instance
// with exit(1), which the page catches.
#include "intro/hosts/web/web.h"
#include "intro/run/run.h"

#include <emscripten.h>

// `loop`: the show again and again until a key (the page's ?loop).
extern "C" EMSCRIPTEN_KEEPALIVE int intro_run(int loop) {
    run::Run run(hosts::make_page(), {});
    return loop != 0 ? run.loop() : run.play();
}
