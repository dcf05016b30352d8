// What a host of the show provides: somewhere frames go, input comes from and time passes.
// A new host (terminal, browser page, video recorder) is one class implementing this.
#pragma once

#include "intro/platform/vga.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace platform {

// One presented frame: the colour indices of video memory and the colours the DAC gave them.
struct Frame {
    const std::uint8_t* pixels = nullptr; // 320x200, row-major
    Palette palette{};
    long number = 0;   // 1 for the first presentation
    double time = 0.0; // seconds since start-up, on the host's clock
};

// What the host noticed since it was last asked.
struct Input {
    int keys = 0;      // keystrokes a PC keyboard would have buffered
    bool quit = false; // the viewer closed the display
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Mode 0x13 was set: a display appears. Mode 3: it goes away.
    virtual void display_on() {}
    virtual void display_off() {}

    // A frame was presented. Returns false, with `error()` set, when it could not be kept.
    virtual bool show(const Frame& frame) = 0;
    virtual std::string error() const { return {}; }

    // Gathers input (and keeps a window responsive); called around every presentation,
    // before every answer about the keyboard, and at least every 10 ms while the machine
    // sleeps on the wall clock.
    virtual Input poll() { return {}; }

    // True when time is the wall clock (a window); false for a virtual clock that advances
    // by exactly what the show waits for (headless).
    virtual bool real_time() const = 0;
};

// A host, or the one-line reason it cannot be had (no display, a directory that cannot be
// written).
using BackendOrError = std::variant<std::unique_ptr<Backend>, std::string>;

// Keeps nothing, on a virtual clock: the machine for tests and for effect code run on its own.
std::unique_ptr<Backend> make_null_backend();
// Headless, on a virtual clock: every frame into `dir` as frame-00001.png, ... (frames.cpp).
BackendOrError open_frames_backend(const std::string& dir);
// A window on the desktop, on the wall clock (window.cpp).
BackendOrError open_window_backend();

} // namespace platform
