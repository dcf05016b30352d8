// The window host (SDL2): the screen at 4:3 with sharp pixels, letterboxed in a resizable
// window, presented at the display's refreshes. Keys become the PC's keystrokes; closing the
// window or Ctrl+C ends the show, Pause holds it. With --hold the window stays after the show,
// showing the closing text on the PC's text screen until a key or a click, or R plays it again.
// With --lab it shows the lab instead (lab_window.cpp). How it draws is renderer.h's.
#include "intro/hosts/window/window.h"
#include "intro/component/sdl_messages.h"
#include "intro/hosts/common/last_words.h"
#include "intro/hosts/window/foreign_window.h"
#include "intro/hosts/window/text_screen.h"
#include "intro/hosts/window/window_host.h"
#include "intro/pc/message.h"
#include "intro/pc/process.h"
#include "window_icon.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xext.h>
#undef Status // Xlib's macro, which would rename pc::Status

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

namespace hosts {
namespace {

// The screen of mode 0x13, the only one the show presents.
using pc::screen_height;
using pc::screen_width;
using pc::wall_seconds;

constexpr int default_width = 960;
constexpr int lab_panel_room = 100; // panel rows the lab's window has room for under the picture
constexpr int smallest_width = 160;
constexpr int smallest_height = 120;

// The show's X window while it is open, 0 otherwise.
XID our_x_window = 0;

// Requests on a window the dying server has already dropped fail as protocol errors, which
// Xlib's default handler makes fatal; they are ignored, and the lost connection follows. But
// when our own window is gone (another client destroyed it: xdotool windowclose) the display
// is lost to the show just the same, and the run ends as on a lost connection.
int on_x_error(Display* display, XErrorEvent* event) {
    const bool window_gone = event->error_code == BadWindow || event->error_code == BadDrawable;
    if (window_gone && our_x_window != 0 && event->resourceid == our_x_window)
        end_run_now("the window was destroyed by another client of the display '" +
                        std::string(DisplayString(display)) + "'",
                    1);
    return 0;
}

// Notes the X window of `window` for on_x_error (none on Wayland).
void note_x_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool x11 = window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
                     info.subsystem == SDL_SYSWM_X11;
    our_x_window = x11 ? info.info.x11.window : 0;
}

// The connection to the X server is gone (the server died, the client was killed off it, ssh -X
// dropped). Xlib's own handler would print two lines and exit() from inside the failing call,
// running the static destructors on a dead connection, where SDL_DestroyWindow never returns;
// and SDL cannot go on from a failed call either. So the run ends here, at once, as a closed
// window ends it: the one-line message, the closing text, status 1.
int on_x_io_error(Display* display) {
    end_run_now("lost the connection to the display '" + std::string(DisplayString(display)) + "'",
                1);
}

// libXext prints a line of its own for each call into an extension the display lacks (SDL asks
// for RANDR, and does without it): said once an extension, in the program's line.
int on_missing_extension(Display* display, const char* extension, const char* /*reason*/) {
    static std::set<std::string> said;
    if (said.insert(extension).second)
        pc::report("the display '" + std::string(DisplayString(display)) +
                   "' lacks the X extension " + extension + "; the window does without it");
    return 0;
}

// The variable's value, "" when it is unset.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "" : value;
}

void sleep_until(double t) {
    double left = t - wall_seconds();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

// Keys a PC keyboard does not buffer when pressed alone.
bool is_modifier(SDL_Keycode key) {
    switch (key) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
        return true;
    default:
        return false;
    }
}

// What a person does with the keyboard or the mouse.
bool is_user_input(Uint32 type) {
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
        return true;
    default:
        return false;
    }
}

// The sign of a held show, over the picture's bottom right corner (clear of the message line at
// the top), in the window alone, never in a screenshot: two white bars edged in black, so that
// they show on white and on black.
void draw_pause_mark(std::uint32_t* argb) {
    constexpr int height = 14, bar = 4, gap = 3, top = pc::screen_height - 8 - height;
    constexpr int left = pc::screen_width - 8 - 2 * bar - gap;
    const auto fill = [argb](int x0, int y0, int x1, int y1, std::uint32_t colour) {
        for (int y = y0; y < y1; ++y)
            std::fill(argb + std::size_t(y) * pc::screen_width + std::size_t(x0),
                      argb + std::size_t(y) * pc::screen_width + std::size_t(x1), colour);
    };
    for (const int x : {left, left + bar + gap}) {
        fill(x - 1, top - 1, x + bar + 1, top + height + 1, 0xFF000000U);
        fill(x, top, x + bar, top + height, 0xFFFFFFFFU);
    }
}

} // namespace

bool is_fullscreen_toggle(const SDL_Keysym& key) {
    bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    return key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT) != 0);
}

bool is_screenshot_key(const SDL_Keysym& key) {
    return key.sym == SDLK_F12 || key.sym == SDLK_PRINTSCREEN;
}

bool is_interrupt(const SDL_Keysym& key) {
    return key.sym == SDLK_c && (key.mod & KMOD_CTRL) != 0;
}

void to_argb(const std::uint8_t* pixels, std::size_t n, const pc::Palette& palette,
             std::uint32_t* out) {
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const pc::Rgb& c = palette[i];
        colours[i] = 0xFF000000U | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = colours[pixels[i]];
}

Window::Window(std::unique_ptr<SdlVideo> video, const WindowSettings& options)
    : video_(std::move(video)), options_(options), report_(!environment(report_variable).empty()),
      presenter_(options.pace_display ? Pace::display : Pace::show, 0, false) {
    if (options_.lab) lab_ = std::make_unique<LabWindow>(*this);
}

Window::~Window() {
    close();
}

pc::Status Window::display_on() {
    if (window_ == nullptr) {
        if (pc::Status s = open(); !s.ok()) {
            close();
            return s;
        }
    }
    text_mode_ = false;          // played again after the text screen
    if (options_.lab) return {}; // the lab shows what it draws, not the show's frames
    // A mode set blanks the screen.
    newest_ = FrameCopy{};
    present();
    return {};
}

pc::Status Window::display_off(bool cut_short) {
    if (!options_.hold || cut_short || window_ == nullptr) {
        close();
        return {};
    }
    // Held open: the mode set to text blanks the screen, and the closing text comes.
    text_mode_ = true;
    text_ = text_screen("");
    draw_current();
    return {};
}

bool Window::show_text(std::string_view text) {
    if (!text_mode_ || window_ == nullptr) return false;
    text_ = text_screen(text);
    draw_current();
    return true;
}

pc::Status Window::show(const pc::Frame& frame) {
    if (window_ == nullptr || text_mode_ || options_.lab)
        return {}; // nothing of this reaches the window
    newest_.take(frame);
    const int refreshes = presenter_.presented(frame.number, frame.refresh);
    if (presenter_.pace() == Pace::display) {
        // The show waits for the display: the picture held through the show's own pause,
        // then this frame at the next refresh.
        RefreshClock& clock = presenter_.clock();
        for (int r = 1; r < refreshes; ++r) {
            sleep_until(clock.next());
            clock.pass(wall_seconds());
        }
        sleep_until(clock.present_call());
        present();
    } else if (!timed_ || presenter_.present_in(wall_seconds(), wall_seconds())) {
        // No vsync: at once. Else when a refresh is due, as an unpaced show may never
        // wait between frames.
        present();
    }
    return {};
}

void Window::idle(double seconds) {
    if (window_ == nullptr || text_mode_ || options_.lab || !timed_ ||
        presenter_.pace() == Pace::display) {
        Host::idle(seconds);
        return;
    }
    const double now = wall_seconds();
    const double until = now + std::max(0.0, seconds);
    if (std::optional<double> at = presenter_.present_in(now, until)) {
        sleep_until(*at);
        present();
    } else {
        sleep_until(until);
    }
}

pc::Input Window::poll() {
    pc::Input input;
    if (options_.lab) return input; // the lab asks for what the viewer does itself
    bool redraw = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (options_.saver && is_user_input(event.type)) continue; // the saver's to handle
        switch (event.type) {
        case SDL_QUIT:
            input.quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.quit = true;
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                redraw = true;
            break;
        case SDL_KEYDOWN:
            if (event.key.repeat != 0) break; // one keystroke however long it is held
            if (is_interrupt(event.key.keysym)) {
                input.signal = SIGINT;
            } else if (is_fullscreen_toggle(event.key.keysym)) {
                toggle_fullscreen();
                redraw = true;
            } else if (is_screenshot_key(event.key.keysym)) {
                if (!text_mode_)
                    shots_.take(shown_.frame(), (event.key.keysym.mod & KMOD_SHIFT) != 0);
            } else if (event.key.keysym.sym == SDLK_PAUSE && !text_mode_) {
                pause(input);
            } else if (text_mode_ && event.key.keysym.sym == SDLK_r) {
                input.again = true; // at the closing text: the show again
            } else if (follower_ != nullptr && event.key.keysym.sym == SDLK_m) {
                ++input.mutes; // music played along: M mutes it, and is no key of the PC
            } else if (!is_modifier(event.key.keysym.sym)) {
                ++input.keys;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (text_mode_) ++input.keys; // the text screen waits for a key or a click
            break;
        default:
            break;
        }
    }
    if (redraw && window_ != nullptr) {
        // Drawn again at the next refresh, or at once where nothing waits for one.
        renderer_.redraw_all();
        if (!text_mode_ && timed_ && presenter_.pace() == Pace::show) {
            presenter_.redraw();
        } else {
            draw_current();
        }
    }
    return input;
}

// The Pause key, which is no key of the PC: the show waits, its picture held, until Pause
// again, Ctrl+C or a signal, or the window is closed. F12 still takes screenshots. The
// music holds with the picture and goes on with it.
void Window::pause(pc::Input& input) {
    if (follower_ != nullptr) follower_->pause();
    paused_ = true;
    draw_current();
    held(input);
    paused_ = false;
    draw_current();
    if (follower_ != nullptr) follower_->resume();
}

void Window::held(pc::Input& input) {
    SDL_Event event;
    for (;;) {
        if (SDL_WaitEventTimeout(&event, 100) == 0) {
            if (pc::waiting_stop_signal() != 0) return;
            continue;
        }
        switch (event.type) {
        case SDL_QUIT:
            input.quit = true;
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                input.quit = true;
                return;
            }
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                renderer_.redraw_all();
                draw_current();
            }
            break;
        case SDL_KEYDOWN:
            if (is_screenshot_key(event.key.keysym)) {
                shots_.take(shown_.frame(), (event.key.keysym.mod & KMOD_SHIFT) != 0);
            } else if (event.key.keysym.sym == SDLK_PAUSE) {
                return;
            } else if (is_interrupt(event.key.keysym)) {
                input.signal = SIGINT;
                return;
            }
            break;
        default:
            break;
        }
    }
}

// The newest frame onto the screen, noted on the display's clock.
void Window::present() {
    shown_ = newest_;
    presenter_.shown();
    const double called = wall_seconds();
    draw_current();
    presenter_.clock().presented(called, wall_seconds());
}

void Window::draw_current() {
    if (window_ == nullptr) return;
    const auto [w, h] = renderer_.output_size();
    if (text_mode_) {
        const Rect shown = picture_layout(w, h, options_);
        report(w, h, shown);
        renderer_.draw(text_.data(), text_screen_width, text_screen_height, shown);
        return;
    }
    if (options_.lab) {
        lab_->show_again();
        return;
    }
    to_argb(shown_.pixels().data(), std::min(argb_.size(), shown_.pixels().size()),
            shown_.palette(), argb_.data());
    if (paused_) draw_pause_mark(argb_.data());
    const Rect shown = picture_layout(w, h, options_);
    report(w, h, shown);
    renderer_.draw(argb_.data(), screen_width, screen_height, shown);
}

void Window::report(int out_w, int out_h, const Rect& shown) {
    if (!report_) return;
    std::array<int, 6> now{out_w, out_h, shown.x, shown.y, shown.w, shown.h};
    if (now == reported_) return;
    reported_ = now;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    std::array<char, 128> layout{};
    std::snprintf(layout.data(), layout.size(),
                  "window %dx%d, output %dx%d, drawn %dx%d at %d,%d, ", w, h, out_w, out_h, shown.w,
                  shown.h, shown.x, shown.y);
    std::array<char, 32> rate{};
    std::snprintf(rate.data(), rate.size(), ", %.2f Hz", 1 / presenter_.clock().period());
    pc::report(layout.data() + renderer_.name() + (renderer_.vsync() ? " with vsync" : "") +
               rate.data());
}

void Window::report_panel(const LabLayout& layout, int panel_height) {
    if (!report_) return;
    const Rect& p = layout.panel;
    std::array<int, 7> now{layout.panel_from, layout.panel_rows, panel_height, p.x, p.y, p.w, p.h};
    if (now == reported_panel_) return;
    reported_panel_ = now;
    pc::report("lab panel: rows " + std::to_string(layout.panel_from) + " to " +
               std::to_string(layout.panel_from + layout.panel_rows) + " of " +
               std::to_string(panel_height) + ", drawn " + std::to_string(p.w) + "x" +
               std::to_string(p.h) + " at " + std::to_string(p.x) + "," + std::to_string(p.y));
}

pc::Status Window::open() {
    if (options_.saver) return open_saver_window();
    int width = options_.width;
    int height = options_.height;
    const int shape_h = options_.square ? screen_height : screen_width * 3 / 4;
    const int panel_room = options_.lab ? lab_panel_room : 0;
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
    if (options_.scale > 0) {
        const int scale = scale_on_screen(options_.scale, shape_h, panel_room);
        width = std::max(scale * screen_width, options_.lab ? pc::lab_panel_width : 0);
        height = scale * shape_h + panel_room;
    } else if (width == 0 && options_.lab) {
        std::tie(width, height) =
            lab_window_size(usable.w, usable.h, pc::lab_panel_width, lab_panel_room, options_);
    } else if (width == 0) {
        width = default_width;
        height = default_width * shape_h / screen_width;
        if (usable.w > 0 && usable.h > 0) {
            // A small desktop gets a smaller window of the same shape.
            double fit = std::min({1.0, 0.9 * usable.w / width, 0.9 * usable.h / height});
            width = static_cast<int>(width * fit);
            height = static_cast<int>(height * fit);
        }
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_.reset(SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, width, height, flags));
    if (window_ == nullptr)
        return pc::failed(std::string("cannot open a window: ") + SDL_GetError());
    if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
    SDL_SetWindowMinimumSize(window_.get(), smallest_width, smallest_height);
    set_icon();
    if (pc::Status s = renderer_.open(window_.get(), options_); !s.ok()) return s;
    const double hz = display_hz();
    bool presents_wait = renderer_.on_card() && options_.vsync && renderer_.vsync();
    presenter_ = Presenter(options_.pace_display ? Pace::display : Pace::show, hz, presents_wait);
    // The software path has no vsync, but presenting at the display's rate is what a
    // compositor shows, at less cost; --vsync off presents every frame at once.
    timed_ = options_.vsync;
    SDL_StopTextInput(); // keys only; no input method popping up
    // Last: making (or trying) a renderer may have made the window anew.
    note_x_window(window_.get());
    return {};
}

// As a screensaver, on another program's window, drawn on the CPU: a graphics card's
// context would need the window made for it.
pc::Status Window::open_saver_window() {
    SDL_Window* window = nullptr;
    if (pc::Status s = adopt_foreign_window(options_.window_id, window); !s.ok()) return s;
    window_.reset(window);
    if (pc::Status s = renderer_.open_framebuffer(window); !s.ok()) return s;
    presenter_ = Presenter(options_.pace_display ? Pace::display : Pace::show, display_hz(), false);
    timed_ = options_.vsync;
    note_x_window(window_.get());
    return {};
}

double Window::display_hz() {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_.get());
    return SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 ? mode.refresh_rate : 0;
}

// The largest scale up to `wanted` whose window, `extra_h` rows more, fits the desktop (a line
// on stderr says so when it is less), 1 at least.
int Window::scale_on_screen(int wanted, int shape_h, int extra_h) const {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
        return wanted;
    int scale = wanted;
    while (scale > 1 && (scale * screen_width > usable.w || scale * shape_h + extra_h > usable.h))
        --scale;
    if (scale < wanted)
        pc::report("--window-scale " + std::to_string(wanted) +
                   " would be larger than the screen (" + std::to_string(usable.w) + "x" +
                   std::to_string(usable.h) + "); the window is " + std::to_string(scale) +
                   " times 320x" + std::to_string(shape_h));
    return scale;
}

void Window::close() {
    note_x_window(nullptr);
    text_mode_ = false;
    renderer_.close();
    window_.reset();
}

void Window::set_icon() {
    SdlPtr<SDL_Surface> icon(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(window_icon), window_icon_size, window_icon_size, 32,
        window_icon_size * 4, SDL_PIXELFORMAT_ARGB8888));
    if (icon != nullptr) SDL_SetWindowIcon(window_.get(), icon.get());
}

void Window::toggle_fullscreen() {
    if (window_ == nullptr) return;
    bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
}

pc::Status open_window(const WindowSettings& settings, const pc::MachineOptions& /*machine*/,
                       std::unique_ptr<pc::Host>& host) {
    // Left to itself SDL tries every driver it has and, finding no display, quietly settles on
    // one that shows nothing. So it is pointed at the displays the environment names, unless
    // the user asked for a driver by name.
    std::string where;
    if (environment("SDL_VIDEODRIVER").empty()) {
        std::string x11 = environment("DISPLAY");
        std::string wayland = environment("WAYLAND_DISPLAY");
        if (x11.empty() && wayland.empty())
            return pc::failed(
                "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland.empty() ? "x11"
                                          : x11.empty()   ? "wayland"
                                                          : "x11,wayland");
        where = x11.empty() ? " on WAYLAND_DISPLAY '" + wayland + "'" : " on DISPLAY '" + x11 + "'";
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // Ctrl-C and SIGTERM are the machine's
    component::route_sdl_messages();
    // The window's class, which desktop entries and window rules match (also on Wayland).
    setenv("SDL_VIDEO_X11_WMCLASS", pc::program_name, 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", pc::program_name, 1);
    SDL_SetHint(SDL_HINT_APP_NAME, "VELMORAN");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); // the framebuffer is the native one
    // Before SDL opens its connections, so that none can fail with Xlib's fatal handlers.
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
    XSetExtensionErrorHandler(on_missing_extension);
    // A screensaver's window is found before the show begins, which then draws on it.
    WindowSettings options = settings;
    if (options.saver)
        if (pc::Status s = find_foreign_window(settings.window_id, options.window_id); !s.ok())
            return s;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return pc::failed("cannot open a window" + where + ": " + SDL_GetError());
    host = std::make_unique<Window>(std::make_unique<SdlVideo>(), options);
    return {};
}

extern "C" const HostModule<WindowSettings> velmoran_host_window{INTRO_VERSION, open_window};

} // namespace hosts
