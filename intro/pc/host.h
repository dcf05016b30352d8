// What a host of the show provides: somewhere frames go, input comes from and time passes.
// A new host (window, terminal, browser page, video recorder) is one class implementing this,
// in a folder of its own in intro/hosts with its row; null_host.cpp is the template.
#pragma once

#include "intro/pc/frame.h"
#include "intro/pc/input.h"
#include "intro/pc/status.h"
#include "intro/pc/wall_clock.h" // what a host paces itself by

#include <string_view>

namespace pc {

class LabScreen; // lab_screen.h
class Follower;  // follower.h

// The calls a host gets, in the order of a run: display_on at mode 0x13, show for every
// presentation with poll and idle between them, display_off at mode 3. All on one thread.
class Host {
  public:
    virtual ~Host() = default;

    // Mode 0x13 was set: a display appears. A failure stops the show (the closing text still
    // comes) and the run ends with status 1 and the message.
    virtual Status display_on() { return {}; }
    // Mode 3 was set: the display goes away. The closing text is printed after this.
    // `cut_short`: the show was stopped (a signal, a closed display, a failure) rather than
    // played to its end, so a host that keeps a file keeps nothing. A failure (the file
    // cannot be completed) ends the run with status 1 and the message.
    virtual Status display_off(bool /*cut_short*/) { return {}; }
    // After display_off, with the closing text printed: a host that keeps its display open
    // after a show that was not cut short (the window with --hold) shows the text on the
    // PC's text screen there and answers true; the machine then waits, polling, until the
    // viewer is done with it (a key, a click, the display closed). The default answers false.
    virtual bool show_text(std::string_view /*text*/) { return false; }

    // The lab's screen, for a host that can show it; null for the others.
    virtual LabScreen* lab_screen() { return nullptr; }

    // What keeps with the show (the music), for a host that holds the show itself (the
    // window's Pause key): it tells `follower` when the hold begins and ends. Null: nothing.
    virtual void set_follower(Follower* /*follower*/) {}

    // A frame was presented. A failure (a file that cannot be written) stops the show as above.
    virtual Status show(const Frame& frame) = 0;

    // Gathers input (and keeps a window responsive); called around every presentation,
    // before every answer about the keyboard, and between idle calls.
    virtual Input poll() { return {}; }

    // True when time is the wall clock (a window); false for a virtual clock that advances
    // by exactly what the show waits for (files, tests).
    virtual bool real_time() const = 0;

    // The yield point. The show is one synchronous loop that never returns to its caller
    // until it ends; every wait of the machine (the frame pacing, a pause, a retrace, a key)
    // ends up here, with the wall time to wait: at most 10 ms at a time on the wall clock,
    // 0 on a virtual clock, once for every frame paced. The default sleeps. A host whose event
    // loop must keep running (a browser page) gives control back to it here: in the browser
    // build, emscripten_sleep() under Asyncify unwinds the show to the browser and rewinds it
    // when the time is up. A host may also block here for as long as it likes (a test
    // stepping the show frame by frame): the machine reads the clock again afterwards.
    virtual void idle(double seconds);
};

} // namespace pc
