// The machine the show runs on: the VGA model, the keyboard buffer, the clock and frame
// pacing, and the host that frames go to. The stand-ins of pc.h act on the current machine.
#pragma once

#include "intro/pc/gentle.h"
#include "intro/pc/hardware.h"
#include "intro/pc/host.h"
#include "intro/pc/vga.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace pc {

struct MachineOptions {
    double fps = refresh_hz;       // 0: present as fast as the show draws
    std::optional<long> key_after; // a key arrives right after this presentation; 0: at once
    // The first presentation the host is shown. Those before it are drawn on the virtual
    // clock, at once, and the host sees none of them; from it on, the clock is the host's.
    long shown_from = 1;
    // The last presentation shown (0: to the end): after it the show ends there, as one played
    // to its end does, and nothing after it is shown.
    long shown_until = 0;
    // The colours shown softened (gentle.h), the indices as ever.
    bool gentle = false;
};

// Why the show was cut short, if it was.
// `until`: the last presentation asked for was shown, and the show ends as if played out.
enum class Stop { none, closed, signal, host_failed, until };

// What a machine is at a moment of a play, for a viewer that goes back there: the VGA, the
// keyboard, the virtual clock and the presentations so far.
struct MachineState {
    Vga vga;
    Gentle gentle;
    Palette shown_palette{};
    int keys = 0;
    long keys_pressed = 0;
    long presentations = 0;
    double virtual_now = 0.0;
    double next_frame = 0.0;
    long long status_edge = -1;
};

class Machine {
  public:
    Machine(std::unique_ptr<Host> host, MachineOptions options = {});
    // On a host that someone else keeps, open from one machine to the next.
    Machine(Host& host, MachineOptions options = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Vga& vga() { return vga_; }
    const Vga& vga() const { return vga_; }
    Host& host() { return *host_; }
    long presentations() const { return presentations_; }
    int keys_waiting() const { return keys_; }
    // Every keystroke that reached the BIOS buffer or found it full, since the machine began.
    long keys_pressed() const { return keys_pressed_; }
    double now() const;
    // The colours the last presentation was shown in: the DAC's, or softened with `gentle`.
    const Palette& shown_palette() const { return shown_palette_; }
    bool gentle() const { return options_.gentle; }

    // The stand-ins of pc.h.
    void set_mode(std::uint8_t mode);
    void frame_presented();
    void outp(std::uint16_t port, std::uint8_t value);
    std::uint8_t inp(std::uint16_t port);
    bool key_waiting();
    void read_key();
    void delay(unsigned ms);

    // After the run, its closing text printed: a host that shows the text (Host::show_text)
    // keeps it on the screen until a fresh key (one waiting since the show is not the
    // viewer's answer), the display closed or a signal. True when the viewer asked there for
    // the show again (Input::again).
    bool hold(std::string_view text);

    MachineState state() const {
        return {vga_,           gentle_,      shown_palette_, keys_,       keys_pressed_,
                presentations_, virtual_now_, next_frame_,    status_edge_};
    }
    // Back to `state`, on the virtual clock: a play goes on from there.
    void resume(const MachineState& state) {
        vga_ = state.vga;
        gentle_ = state.gentle;
        shown_palette_ = state.shown_palette;
        keys_ = state.keys;
        keys_pressed_ = state.keys_pressed;
        presentations_ = state.presentations;
        virtual_now_ = state.virtual_now;
        next_frame_ = state.next_frame;
        status_edge_ = state.status_edge;
    }

    // Ends the show at once: no further frame is shown, waits return, every later keyboard
    // test sees a key so the scenes wind down, and shutdown still runs. The first reason
    // stays, but for the end of a range (--until), which a signal or a host's failure after it
    // replaces.
    void stop(Stop why, int signal = 0);
    Stop stopped() const { return stop_; }
    int stop_signal() const { return stop_signal_; }

    // A keystroke into the BIOS buffer; a full buffer drops it.
    void press_key();

    // Sees every port write before the hardware takes it: tests follow the DAC byte stream.
    using PortWatch = std::function<void(std::uint16_t port, std::uint8_t value)>;
    void watch_ports(PortWatch watch) { watch_ = std::move(watch); }

    // Called after each presentation the host was shown, with its number. It may block (a
    // viewer paused): the frame pacing starts its beat again from whenever it returns.
    using PresentWatch = std::function<void(long presentation)>;
    void watch_presentations(PresentWatch watch) { presented_ = std::move(watch); }

  private:
    bool seeking() const { return presentations_ + 1 < options_.shown_from; }
    bool real_time() const { return !seeking() && host_->real_time(); }
    void poll();
    void take_signal();
    void wait_until(double t);
    void host_failed(const Status& status);
    static long long scanline(double t);
    static long long refresh_at(double t);

    std::unique_ptr<Host> owned_; // null when the host is kept elsewhere
    Host* host_;
    MachineOptions options_;
    PortWatch watch_;
    PresentWatch presented_;
    Vga vga_;
    Gentle gentle_;
    Palette shown_palette_{};
    int keys_ = 0;
    long keys_pressed_ = 0;
    bool again_ = false; // the viewer asked for the show again
    long presentations_ = 0;
    double virtual_now_ = 0.0;
    double start_ = 0.0;
    double next_frame_ = 0.0;
    Stop stop_ = Stop::none;
    int stop_signal_ = 0;
    long long status_edge_ = -1; // the scanline where the last status read's answer changes
};

// The machine the `pc::` functions act on. Without one installed they use a built-in headless
// machine that keeps no frames, so effect code can run in tests as it is.
Machine& current();

// Installs a machine as current for its lifetime.
class UseMachine {
  public:
    explicit UseMachine(Machine& m);
    ~UseMachine();
    UseMachine(const UseMachine&) = delete;
    UseMachine& operator=(const UseMachine&) = delete;

  private:
    Machine* previous_;
};

} // namespace pc
