// The machine: keyboard buffer, retrace timing, frame pacing and the stop rule.
#include "intro/pc/machine.h"

#include "intro/pc/message.h"
#include "intro/pc/null_host.h"
#include "intro/pc/pc.h"
#include "intro/pc/process.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace pc {
namespace {

// A scanline of mode 0x13 lasts 800 dot clocks; a frame 449 lines, of which the vertical
// retrace takes 2.
constexpr double line_seconds = 800.0 / 25175000.0;
constexpr long long frame_lines = 449;
constexpr long long retrace_lines = 2;

// The BIOS keyboard buffer is a 16-slot ring: it holds 15 keystrokes.
constexpr int keyboard_buffer_size = 15;

// The longest the machine sleeps before it looks at the host again, so that a window stays
// responsive and a closed window or a signal cuts a long wait short.
constexpr double longest_sleep = 0.010;

Machine* current_machine = nullptr;

} // namespace

double wall_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void Host::idle(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

Machine::Machine(std::unique_ptr<Host> host, MachineOptions options) : Machine(*host, options) {
    owned_ = std::move(host);
}

Machine::Machine(Host& host, MachineOptions options) : host_(&host), options_(options) {
    start_ = real_time() ? wall_seconds() : 0.0;
    if (options_.key_after && *options_.key_after == 0) press_key();
}

Machine::~Machine() {
    if (current_machine == this) current_machine = nullptr;
}

double Machine::now() const {
    return real_time() ? wall_seconds() - start_ : virtual_now_;
}

void Machine::wait_until(double t) {
    if (stop_ != Stop::none) return;
    if (!real_time()) {
        if (t > virtual_now_) virtual_now_ = t;
        host_->idle(0.0);
        poll();
        return;
    }
    for (;;) {
        double left = t - now();
        host_->idle(std::clamp(left, 0.0, longest_sleep));
        poll();
        if (left <= longest_sleep || stop_ != Stop::none) return;
    }
}

void Machine::take_signal() {
    if (int sig = take_stop_signal(); sig != 0) stop(Stop::signal, sig);
}

void Machine::poll() {
    take_signal();
    Input in = host_->poll();
    for (int i = 0; i < in.keys; ++i) press_key();
    if (in.again) again_ = true;
    if (in.signal != 0) stop(Stop::signal, in.signal);
    if (in.quit) stop(Stop::closed);
}

void Machine::stop(Stop why, int signal) {
    // The end of a range is a normal end: a signal or a host's failure after it (a file that
    // could not be finished) still came, and the status says so.
    if (stop_ != Stop::none &&
        !(stop_ == Stop::until && (why == Stop::signal || why == Stop::host_failed)))
        return;
    stop_ = why;
    stop_signal_ = signal;
}

void Machine::host_failed(const Status& status) {
    if (stop_ != Stop::none && stop_ != Stop::until) return;
    report(status.error);
    stop(Stop::host_failed);
}

void Machine::press_key() {
    ++keys_pressed_;
    if (keys_ < keyboard_buffer_size) ++keys_;
}

void Machine::set_mode(std::uint8_t mode) {
    take_signal(); // one that came while the run started keeps the window from opening
    vga_.set_mode(mode);
    gentle_.reset();
    if (mode == 0x13) {
        if (stop_ == Stop::none) {
            if (Status s = host_->display_on(); !s.ok()) host_failed(s);
        }
    } else {
        if (Status s = host_->display_off(stop_ != Stop::none && stop_ != Stop::until); !s.ok())
            host_failed(s);
        take_signal(); // one that came while the host finished: the run ends as stopped
    }
}

void Machine::frame_presented() {
    poll();
    if (stop_ != Stop::none) return;
    if (options_.fps > 0) {
        double period = 1.0 / options_.fps;
        double t = now();
        if (presentations_ == 0 || t > next_frame_ + period) {
            next_frame_ = t; // first frame, or fell behind: start the beat again from here
        } else {
            next_frame_ += period;
        }
        wait_until(next_frame_);
        if (stop_ != Stop::none) return;
    }
    const bool skipped = seeking();
    ++presentations_;
    // Softened at every presentation, shown or not, so that its colours follow the show alone.
    shown_palette_ = vga_.palette();
    if (options_.gentle) shown_palette_ = gentle_.soften(vga_.memory(), shown_palette_);
    if (skipped) {
        // The next one is shown: the host's clock goes on from the virtual time drawn so far.
        if (!seeking() && host_->real_time()) start_ = wall_seconds() - virtual_now_;
    } else {
        Frame frame;
        frame.pixels = vga_.memory();
        frame.palette = shown_palette_;
        frame.number = presentations_;
        frame.time = now();
        frame.refresh = refresh_at(frame.time);
        if (Status s = host_->show(frame); !s.ok()) {
            host_failed(s);
            return;
        }
    }
    if (options_.key_after && *options_.key_after == presentations_) press_key();
    if (!skipped && presented_) presented_(presentations_);
    if (presentations_ == options_.shown_until) stop(Stop::until);
    poll();
}

void Machine::outp(std::uint16_t port, std::uint8_t value) {
    if (watch_) watch_(port, value);
    switch (port) {
    case pc::port_pixel_mask:
        vga_.write_pixel_mask(value);
        break;
    case pc::port_dac_write_index:
        vga_.write_dac_index(value);
        break;
    case pc::port_dac_data:
        vga_.write_dac_data(value);
        break;
    default:
        break; // no other port is wired
    }
}

// The refresh whose retrace is the first at or after `t`: the one that puts a picture
// presented at `t` on the screen.
long long Machine::refresh_at(double t) {
    long long line = scanline(t);
    return (line + frame_lines - 1) / frame_lines;
}

// Whole scanlines since start-up. The nudge keeps a time computed as an edge on its own line
// despite rounding.
long long Machine::scanline(double t) {
    return static_cast<long long>(std::floor(t / line_seconds + 1e-6));
}

std::uint8_t Machine::inp(std::uint16_t port) {
    if (port != pc::port_input_status) return 0xFF; // an open bus reads all ones
    // A read before the edge that changes the last answer could only repeat it, so it is
    // answered at that edge: a polling loop sleeps instead of spinning, and a wait for the
    // retrace returns just as the retrace begins.
    long long line = scanline(now());
    if (line < status_edge_) {
        wait_until(static_cast<double>(status_edge_) * line_seconds);
        line = status_edge_;
    }
    bool retrace = line % frame_lines < retrace_lines;
    long long frame_start = line - line % frame_lines;
    status_edge_ = frame_start + (retrace ? retrace_lines : frame_lines);
    return retrace ? 0x09 : 0x00; // bit 0 (blanking) rides along with bit 3
}

bool Machine::key_waiting() {
    poll();
    return stop_ != Stop::none || keys_ > 0;
}

void Machine::read_key() {
    for (;;) {
        poll();
        if (stop_ != Stop::none) return;
        if (keys_ > 0) {
            --keys_;
            return;
        }
        // Headless: no key will ever come, so waiting would never end.
        if (!real_time()) return;
        host_->idle(longest_sleep);
    }
}

void Machine::delay(unsigned ms) {
    wait_until(now() + ms / 1000.0);
}

bool Machine::hold(std::string_view text) {
    take_signal();
    if (stop_ != Stop::none || !real_time() || !host_->show_text(text)) return false;
    keys_ = 0;
    again_ = false;
    for (;;) {
        poll();
        if (again_) return stop_ == Stop::none;
        if (stop_ != Stop::none || keys_ > 0) return false;
        host_->idle(longest_sleep);
    }
}

Machine& current() {
    if (current_machine == nullptr) {
        static Machine fallback(make_null_host(), MachineOptions{0.0, std::nullopt});
        return fallback;
    }
    return *current_machine;
}

UseMachine::UseMachine(Machine& m) : previous_(current_machine) {
    current_machine = &m;
}
UseMachine::~UseMachine() {
    current_machine = previous_;
}

} // namespace pc
