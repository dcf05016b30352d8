// The window host (SDL2): the screen at 4:3 with sharp pixels, letterboxed in a resizable
// window, presented at the display's refreshes. Keys become the PC's keystrokes; closing the
// window or Ctrl+C ends the show, Pause holds it. With --hold the window stays after the show,
// showing the closing text on the PC's text screen until a key or a click, or R plays it again.
// With --lab it shows the lab instead (intro/run/lab.h): what the lab draws, and its keys.
#include "intro/hosts/window/window.h"
#include "intro/hosts/common/frame_copy.h"
#include "intro/hosts/common/last_words.h"
#include "intro/hosts/common/png_writer.h"
#include "intro/hosts/window/foreign_window.h"
#include "intro/hosts/window/presenter.h"
#include "intro/hosts/window/sharp_scaler.h"
#include "intro/hosts/window/text_screen.h"
#include "intro/pc/follower.h"
#include "intro/pc/host.h"
#include "intro/pc/lab_screen.h"
#include "intro/pc/message.h"
#include "intro/pc/process.h"
#include "window_icon.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#undef Status // Xlib's macro, which would rename pc::Status

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace hosts {
namespace {

// How a frame reaches the window, sharp at any size:
//  1. Its colour indices go through its palette into 320x200 colours.
//  2. These are scaled up by whole factors with nearest neighbours, kx across and ky down,
//     the smallest that make them at least as large as the rectangle shown: every pixel
//     becomes a kx x ky block.
//  3. The blocks are scaled down with linear filtering into that rectangle. Shrinking whole
//     blocks softens only their edges, so rows and columns stay even.
// A graphics card does 2 and 3 with textures; without one (Mesa's software GL costs many
// threads' time a frame) the window draws 1 to 3 itself on the CPU into its framebuffer.
// The frame is presented at the display's refreshes (presenter.h).

// The screen of mode 0x13, the only one the show presents.
using pc::screen_height;
using pc::screen_width;
using pc::wall_seconds;

constexpr int default_width = 960;
constexpr int lab_panel_room = 100; // panel pixels the lab's window has room for under the picture
constexpr int smallest_width = 160;
constexpr int smallest_height = 120;

struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
template <class T> using SdlPtr = std::unique_ptr<T, SdlDeleter>;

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

// SDL's video subsystem, from a successful SDL_InitSubSystem to the end of the host.
struct SdlVideo {
    SdlVideo() = default;
    ~SdlVideo() { SDL_Quit(); }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

// The variable's value, "" when it is unset.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? "" : value;
}

void sleep_until(double t) {
    double left = t - wall_seconds();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

// The largest rectangle of shape w_shape:h_shape inside an output of w x h pixels, centred.
SDL_Rect fit(int w, int h, int w_shape, int h_shape) {
    int shown_w = w;
    int shown_h = w * h_shape / w_shape;
    if (shown_h > h) {
        shown_h = h;
        shown_w = h * w_shape / h_shape;
    }
    return {(w - shown_w) / 2, (h - shown_h) / 2, shown_w, shown_h};
}

// Whole multiples of the screen's pixels, a across and b down, that fit w x h: the tallest b
// whose nearest width to the pixels' 5:6 shape (5x6 exactly) fits; a = b with square pixels.
// 0x0 when not even one does.
std::pair<int, int> whole_multiples(int w, int h, bool square) {
    const int most_a = w / screen_width;
    const int most_b = h / screen_height;
    if (most_a < 1 || most_b < 1) return {0, 0};
    if (square) return {std::min(most_a, most_b), std::min(most_a, most_b)};
    auto error = [](int a, int b) { return std::abs(std::log(double(b) / a / 1.2)); };
    for (int b = most_b; b > 1; --b) {
        int a = std::max(1, b * 5 / 6);
        if (error(a + 1, b) < error(a, b)) ++a;
        if (a <= most_a) return {a, b};
    }
    return {1, 1};
}

// Rows a whole number b of pixels high, the tallest that fit w x h with the picture's width
// for its shape (4:3, or 8:5 with square pixels): at 960x720, b = 3 and 800x600. An empty
// rectangle when not even one does.
SDL_Rect whole_rows(int w, int h, bool square) {
    for (int b = h / screen_height; b >= 1; --b) {
        const int shown_h = b * screen_height;
        const int shown_w = square ? b * screen_width : (shown_h * 4 + 1) / 3;
        if (shown_w <= w) return {(w - shown_w) / 2, (h - shown_h) / 2, shown_w, shown_h};
    }
    return {0, 0, 0, 0};
}

// Where the picture goes in an output of w x h pixels. The text screen goes in the same place.
SDL_Rect layout(int w, int h, const WindowSettings& options) {
    if (options.integer_scale == IntegerScale::rows) {
        if (SDL_Rect r = whole_rows(w, h, options.square); r.w > 0) return r;
    } else if (options.integer_scale == IntegerScale::both) {
        auto [a, b] = whole_multiples(w, h, options.square);
        if (a > 0) {
            int shown_w = a * screen_width;
            int shown_h = b * screen_height;
            return {(w - shown_w) / 2, (h - shown_h) / 2, shown_w, shown_h};
        }
    }
    return options.square ? fit(w, h, screen_width, screen_height) : fit(w, h, 4, 3);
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

bool is_fullscreen_toggle(const SDL_Keysym& key) {
    bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    return key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT) != 0);
}

bool is_screenshot_key(const SDL_Keysym& key) {
    return key.sym == SDLK_F12 || key.sym == SDLK_PRINTSCREEN;
}

// Ctrl+C, which in a window is no key of the PC but the same stop as in a terminal.
bool is_interrupt(const SDL_Keysym& key) {
    return key.sym == SDLK_c && (key.mod & KMOD_CTRL) != 0;
}

// The screenshot of the screen as it looks: each pixel 5x6, the 4:3 picture at 1600x1200.
constexpr int shot_across = 5;
constexpr int shot_down = 6;

// Whether the GL behind the current context draws on the CPU (Mesa's llvmpipe, softpipe,
// swrast, lavapipe), which costs more than drawing without it.
bool gl_is_software() {
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (get == nullptr) return false;
    constexpr unsigned gl_renderer = 0x1F01;
    const unsigned char* name = get(gl_renderer);
    if (name == nullptr) return false;
    const std::string n(reinterpret_cast<const char*>(name));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "lavapipe"})
        if (n.find(soft) != std::string::npos) return true;
    return false;
}

// Whether the machine has a graphics device a GL driver could draw with (a DRM render node,
// NVIDIA's device). Without one GL can only draw on the CPU, and is not even tried.
bool has_graphics_device() {
    std::error_code ec;
    if (std::filesystem::exists("/dev/nvidia0", ec)) return true;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return false;
}

// The lab's keys; true when `key` is one.
bool lab_command(const SDL_Keysym& key, pc::LabInput& input) {
    using pc::LabCommand;
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    auto add = [&](LabCommand c) {
        input.commands.push_back(c);
        return true;
    };
    switch (key.sym) {
    case SDLK_SPACE:
        return add(LabCommand::play);
    case SDLK_RIGHT:
        return add(shift ? LabCommand::second_on : LabCommand::next);
    case SDLK_LEFT:
        return add(shift ? LabCommand::second_back : LabCommand::previous);
    case SDLK_PAGEDOWN:
        return add(LabCommand::next_scene);
    case SDLK_PAGEUP:
        return add(LabCommand::previous_scene);
    case SDLK_HOME:
        return add(LabCommand::first);
    case SDLK_END:
        return add(LabCommand::last);
    case SDLK_DOWN:
        return add(LabCommand::next_step);
    case SDLK_UP:
        return add(LabCommand::previous_step);
    case SDLK_k:
        return add(LabCommand::key);
    case SDLK_LEFTBRACKET:
        return add(LabCommand::slower);
    case SDLK_RIGHTBRACKET:
        return add(LabCommand::faster);
    case SDLK_p:
        return add(LabCommand::palette);
    case SDLK_h:
    case SDLK_QUESTION:
        return add(LabCommand::help);
    case SDLK_SLASH:
        return shift && add(LabCommand::help);
    case SDLK_c:
        return add(LabCommand::copy);
    case SDLK_ESCAPE:
        return add(LabCommand::leave);
    default:
        if (key.sym >= SDLK_1 && key.sym <= SDLK_6) {
            input.passes.push_back(static_cast<int>(key.sym - SDLK_1));
            return add(LabCommand::toggle_pass);
        }
        return false;
    }
}

class Window final : public pc::Host, public pc::LabScreen {
  public:
    Window(std::unique_ptr<SdlVideo> video, const WindowSettings& options)
        : video_(std::move(video)), options_(options),
          report_(!environment(report_variable).empty()),
          presenter_(options.pace_display ? Pace::display : Pace::show, 0, false) {}
    ~Window() override { close(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    static constexpr const char* report_variable = "INTRO_WINDOW_REPORT";

    pc::Status display_on() override {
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

    pc::Status display_off(bool cut_short) override {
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

    bool show_text(std::string_view text) override {
        if (!text_mode_ || window_ == nullptr) return false;
        text_ = text_screen(text);
        draw_current();
        return true;
    }

    pc::Status show(const pc::Frame& frame) override {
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

    void idle(double seconds) override {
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

    pc::Input poll() override {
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
                    if (!text_mode_) screenshot((event.key.keysym.mod & KMOD_SHIFT) != 0);
                } else if (event.key.keysym.sym == SDLK_PAUSE && !text_mode_) {
                    pause(input);
                } else if (text_mode_ && event.key.keysym.sym == SDLK_r) {
                    input.again = true; // at the closing text: the show again
                } else if (options_.mute_key && event.key.keysym.sym == SDLK_m) {
                    ++input.mutes;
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
            framebuffer_ = nullptr; // all of it, the bars too
            if (!text_mode_ && timed_ && presenter_.pace() == Pace::show) {
                presenter_.redraw();
            } else {
                draw_current();
            }
        }
        return input;
    }

    bool real_time() const override { return !options_.lab && presenter_.pace() == Pace::show; }

    pc::LabScreen* lab_screen() override { return options_.lab ? this : nullptr; }

    void set_follower(pc::Follower* follower) override { follower_ = follower; }

    void show_lab(const pc::LabPicture& shown) override {
        if (window_ == nullptr) return;
        shown_.take(shown.picture);
        if (shown.panel_height != panel_height_) framebuffer_ = nullptr; // the picture moves
        panel_ = *shown.panel;
        panel_height_ = shown.panel_height;
        draw_current();
    }

    pc::LabInput lab_input(double seconds) override {
        pc::LabInput input;
        SDL_Event event;
        const int wait_ms = static_cast<int>(std::clamp(seconds, 0.0, 1.0) * 1000);
        bool got = SDL_WaitEventTimeout(&event, wait_ms) != 0;
        bool redraw = false;
        for (; got; got = SDL_PollEvent(&event) != 0) {
            switch (event.type) {
            case SDL_QUIT:
                input.commands.push_back(pc::LabCommand::leave);
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                    input.commands.push_back(pc::LabCommand::leave);
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    redraw = true;
                break;
            case SDL_KEYDOWN:
                if (is_interrupt(event.key.keysym)) {
                    input.commands.push_back(pc::LabCommand::leave);
                } else if (is_fullscreen_toggle(event.key.keysym)) {
                    if (event.key.repeat == 0) toggle_fullscreen();
                    redraw = true;
                } else if (is_screenshot_key(event.key.keysym)) {
                    if (event.key.repeat == 0) screenshot((event.key.keysym.mod & KMOD_SHIFT) != 0);
                } else {
                    lab_command(event.key.keysym, input); // held keys repeat: a step a repeat
                }
                break;
            case SDL_MOUSEMOTION:
                input.pointer = picture_pixel(event.motion.x, event.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
                input.pointer = picture_pixel(event.button.x, event.button.y);
                input.clicked = true;
                break;
            default:
                break;
            }
        }
        if (redraw && window_ != nullptr) {
            framebuffer_ = nullptr;
            draw_current();
        }
        return input;
    }

    void copy_text(const std::string& text) override {
        SDL_SetClipboardText(text.c_str());
        pc::report("copied: " + text);
    }

  private:
    // The Pause key, which is no key of the PC: the show waits, its picture held, until Pause
    // again, Ctrl+C or a signal, or the window is closed. F12 still takes screenshots. The
    // music holds with the picture and goes on with it.
    void pause(pc::Input& input) {
        if (follower_ != nullptr) follower_->pause();
        held(input);
        if (follower_ != nullptr) follower_->resume();
    }

    void held(pc::Input& input) {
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
                    framebuffer_ = nullptr;
                    draw_current();
                }
                break;
            case SDL_KEYDOWN:
                if (is_screenshot_key(event.key.keysym)) {
                    screenshot((event.key.keysym.mod & KMOD_SHIFT) != 0);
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

    // The picture's pixel at a point of the window, (-1, -1) off the picture.
    std::pair<int, int> picture_pixel(int x, int y) const {
        int w = 0, h = 0, out_w = 0, out_h = 0;
        SDL_GetWindowSize(window_.get(), &w, &h);
        if (renderer_ != nullptr) {
            SDL_GetRendererOutputSize(renderer_.get(), &out_w, &out_h);
        } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_.get())) {
            out_w = surface->w;
            out_h = surface->h;
        }
        if (w <= 0 || h <= 0 || picture_.w <= 0 || picture_.h <= 0) return {-1, -1};
        const long px = (long(x) * out_w / w - picture_.x) * screen_width / picture_.w;
        const long py = (long(y) * out_h / h - picture_.y) * screen_height / picture_.h;
        const bool inside = long(x) * out_w / w >= picture_.x &&
                            long(y) * out_h / h >= picture_.y && px < screen_width &&
                            py < screen_height;
        return inside ? std::pair<int, int>(int(px), int(py)) : std::pair<int, int>(-1, -1);
    }

    // Where the picture goes in an output of w x h pixels; in the lab, with the panel under it
    // at its width.
    SDL_Rect place_picture(int w, int h) {
        if (!options_.lab || text_mode_) {
            picture_ = layout(w, h, options_);
            return picture_;
        }
        const double height_a_width = 0.75 + double(panel_height_) / pc::lab_panel_width;
        const int pw = std::min(w, static_cast<int>(h / height_a_width));
        const int ph = pw * 3 / 4;
        const int band = pw * panel_height_ / pc::lab_panel_width;
        picture_ = {(w - pw) / 2, (h - ph - band) / 2, pw, ph};
        panel_rect_ = {picture_.x, picture_.y + ph, pw, band};
        return picture_;
    }

    pc::Status open() {
        if (options_.saver) return open_saver_window();
        int width = options_.width;
        int height = options_.height;
        const int shape_h = options_.square ? screen_height : screen_width * 3 / 4;
        if (options_.scale > 0) {
            const int scale = scale_on_screen(options_.scale, shape_h);
            width = scale * screen_width;
            height = scale * shape_h;
        }
        if (width == 0) {
            width = default_width;
            height = default_width * shape_h / screen_width;
            SDL_Rect usable;
            if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
                // A small desktop gets a smaller window of the same shape.
                double fit = std::min({1.0, 0.9 * usable.w / width, 0.9 * usable.h / height});
                width = static_cast<int>(width * fit);
                height = static_cast<int>(height * fit);
            }
        }
        if (options_.lab) height += width * lab_panel_room / pc::lab_panel_width;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
        if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        window_.reset(SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, width, height, flags));
        if (window_ == nullptr) return failed("cannot open a window");
        if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
        SDL_SetWindowMinimumSize(window_.get(), smallest_width, smallest_height);
        set_icon();
        if (pc::Status s = open_renderer(); !s.ok()) return s;
        const double hz = display_hz();
        bool presents_wait = renderer_ != nullptr && options_.vsync && vsync_;
        presenter_ =
            Presenter(options_.pace_display ? Pace::display : Pace::show, hz, presents_wait);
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
    pc::Status open_saver_window() {
        SDL_Window* window = nullptr;
        if (pc::Status s = adopt_foreign_window(options_.window_id, window); !s.ok()) return s;
        window_.reset(window);
        if (pc::Status s = open_framebuffer(); !s.ok()) return s;
        presenter_ =
            Presenter(options_.pace_display ? Pace::display : Pace::show, display_hz(), false);
        timed_ = options_.vsync;
        note_x_window(window_.get());
        return {};
    }

    double display_hz() {
        SDL_DisplayMode mode;
        int display = SDL_GetWindowDisplayIndex(window_.get());
        return SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 ? mode.refresh_rate : 0;
    }

    // A graphics card's renderer, unless it draws in software (or --renderer says otherwise):
    // then the window's framebuffer, drawn on the CPU.
    pc::Status open_renderer() {
        const std::string& wanted = options_.renderer;
        if (wanted == "software" || (wanted.empty() && !has_graphics_device()))
            return open_framebuffer();
        int index = -1;
        if (!wanted.empty()) {
            std::string names;
            for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
                SDL_RendererInfo info;
                if (SDL_GetRenderDriverInfo(i, &info) != 0) continue;
                if (wanted == info.name) index = i;
                if (std::strcmp(info.name, "software") != 0) names += std::string(", ") + info.name;
            }
            if (index < 0)
                return pc::failed("no renderer '" + wanted + "' here (there are software" + names +
                                  ")");
        }
        Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
        if (options_.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
        renderer_.reset(SDL_CreateRenderer(window_.get(), index, flags));
        if (renderer_ == nullptr && !wanted.empty())
            return failed(("cannot draw in the window with '" + wanted + "'").c_str());
        SDL_RendererInfo info{};
        if (renderer_ != nullptr) SDL_GetRendererInfo(renderer_.get(), &info);
        if (renderer_ != nullptr && wanted.empty() &&
            (std::strcmp(info.name, "software") == 0 ||
             (std::strncmp(info.name, "opengl", 6) == 0 && gl_is_software())))
            renderer_.reset();
        if (renderer_ == nullptr) return open_framebuffer();
        renderer_name_ = info.name;
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        if (!prepare_screen(screen_width, screen_height))
            return failed("cannot draw in the window");
        return {};
    }

    pc::Status open_framebuffer() {
        renderer_name_ = "software";
        if (SDL_GetWindowSurface(window_.get()) == nullptr)
            return failed("cannot draw in the window");
        return {};
    }

    // The largest scale up to `wanted` whose window fits the desktop (a line on stderr says so
    // when it is less), 1 at least.
    static int scale_on_screen(int wanted, int shape_h) {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
            return wanted;
        int scale = wanted;
        while (scale > 1 && (scale * screen_width > usable.w || scale * shape_h > usable.h))
            --scale;
        if (scale < wanted)
            pc::report("--window-scale " + std::to_string(wanted) +
                       " would be larger than the screen (" + std::to_string(usable.w) + "x" +
                       std::to_string(usable.h) + "); the window is " + std::to_string(scale) +
                       " times 320x" + std::to_string(shape_h));
        return scale;
    }

    static pc::Status failed(const char* what) {
        return pc::failed(std::string(what) + ": " + SDL_GetError());
    }

    void close() {
        note_x_window(nullptr);
        text_mode_ = false;
        upscaled_.reset();
        upscale_ = {0, 0};
        screen_.reset();
        screen_size_ = {0, 0};
        panel_texture_.reset();
        renderer_.reset();
        window_.reset();
    }

    void set_icon() {
        SdlPtr<SDL_Surface> icon(SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint32_t*>(window_icon), window_icon_size, window_icon_size, 32,
            window_icon_size * 4, SDL_PIXELFORMAT_ARGB8888));
        if (icon != nullptr) SDL_SetWindowIcon(window_.get(), icon.get());
    }

    void toggle_fullscreen() {
        if (window_ == nullptr) return;
        bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    }

    // The frame on the screen as screenshot-0001.png, ... in the current directory: the first
    // number free, never replacing a file. As it looks, at 4:3 with square pixels (each pixel
    // 5x6, 1600x1200); `exact`: the frame's own 320x200 indices with their 5:6 shape, as
    // --frames writes it. The show goes on whatever happens.
    void screenshot(bool exact) {
        pc::Frame frame = shown_.frame();
        PixelShape shape = PixelShape::vga;
        if (!exact) {
            frame.width = shot_across * screen_width;
            frame.height = shot_down * screen_height;
            shot_.resize(std::size_t(frame.width) * frame.height);
            for (int y = 0; y < frame.height; ++y) {
                const std::uint8_t* in =
                    shown_.pixels().data() + std::size_t(y / shot_down) * screen_width;
                std::uint8_t* out = shot_.data() + std::size_t(y) * frame.width;
                for (int x = 0; x < screen_width; ++x)
                    std::fill_n(out + std::size_t(x) * shot_across, shot_across, in[x]);
            }
            frame.pixels = shot_.data();
            shape = PixelShape::square;
        }
        for (; next_shot_ <= 9999; ++next_shot_) {
            std::array<char, 32> name{};
            std::snprintf(name.data(), name.size(), "screenshot-%04d.png", next_shot_);
            std::error_code ec;
            if (std::filesystem::exists(name.data(), ec) || ec) continue;
            pc::Status s = write_indexed_png(name.data(), frame, shape);
            if (!s.ok() && std::filesystem::exists(name.data(), ec)) continue; // taken meanwhile
            if (s.ok()) {
                pc::report(std::string(name.data()) + " holds frame " +
                           std::to_string(shown_.number()) + " at " + std::to_string(frame.width) +
                           "x" + std::to_string(frame.height));
                ++next_shot_;
            } else {
                pc::report("no screenshot: " + s.error);
            }
            return;
        }
        pc::report("no screenshot: screenshot-0001.png to screenshot-9999.png all exist");
    }

    // The newest frame onto the screen, noted on the display's clock.
    void present() {
        shown_ = newest_;
        presenter_.shown();
        const double called = wall_seconds();
        draw_current();
        presenter_.clock().presented(called, wall_seconds());
    }

    // What the screen shows now: the frame on it, or the text screen after the show.
    void draw_current() {
        if (text_mode_) {
            draw(text_.data(), text_screen_width, text_screen_height);
            return;
        }
        std::array<std::uint32_t, 256> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const pc::Rgb& c = shown_.palette()[i];
            colours[i] = 0xFF000000U | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        }
        const std::span<const std::uint8_t> pixels = shown_.pixels();
        const std::size_t n = std::min(argb_.size(), pixels.size());
        for (std::size_t i = 0; i < n; ++i) argb_[i] = colours[pixels[i]];
        draw(argb_.data(), screen_width, screen_height);
    }

    // A screen of w x h ARGB colours into the picture's rectangle.
    void draw(const std::uint32_t* colours, int w, int h) {
        if (renderer_ != nullptr) {
            draw_with_renderer(colours, w, h);
        } else {
            draw_in_framebuffer(colours, w, h);
        }
    }

    void report(int out_w, int out_h, const SDL_Rect& shown) {
        if (!report_) return;
        std::array<int, 6> now{out_w, out_h, shown.x, shown.y, shown.w, shown.h};
        if (now == reported_) return;
        reported_ = now;
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window_.get(), &w, &h);
        std::array<char, 128> layout{};
        std::snprintf(layout.data(), layout.size(),
                      "window %dx%d, output %dx%d, drawn %dx%d at %d,%d, ", w, h, out_w, out_h,
                      shown.w, shown.h, shown.x, shown.y);
        std::array<char, 32> rate{};
        std::snprintf(rate.data(), rate.size(), ", %.2f Hz", 1 / presenter_.clock().period());
        pc::report(layout.data() + renderer_name_ +
                   (renderer_ != nullptr && vsync_ ? " with vsync" : "") + rate.data());
    }

    void draw_in_framebuffer(const std::uint32_t* colours, int source_w, int source_h) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
        if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
        const SDL_Rect shown = place_picture(surface->w, surface->h);
        report(surface->w, surface->h, shown);
        const bool whole =
            surface != framebuffer_ || surface->w != framebuffer_w_ || surface->h != framebuffer_h_;
        if (whole) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            framebuffer_ = surface;
            framebuffer_w_ = surface->w;
            framebuffer_h_ = surface->h;
        }
        if (shown.w <= 0 || shown.h <= 0) return;
        scaler_.resize(source_w, source_h, shown.w, shown.h);
        const bool argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                          surface->format->format == SDL_PIXELFORMAT_RGB888;
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        if (argb) {
            auto* base = static_cast<std::uint8_t*>(surface->pixels) +
                         std::size_t(shown.y) * surface->pitch + std::size_t(shown.x) * 4;
            scaler_.scale(colours, reinterpret_cast<std::uint32_t*>(base),
                          std::size_t(surface->pitch) / 4);
        } else {
            scaled_.resize(std::size_t(shown.w) * shown.h);
            scaler_.scale(colours, scaled_.data(), std::size_t(shown.w));
            auto* base = static_cast<std::uint8_t*>(surface->pixels) +
                         std::size_t(shown.y) * surface->pitch + std::size_t(shown.x) * 4;
            SDL_ConvertPixels(shown.w, shown.h, SDL_PIXELFORMAT_ARGB8888, scaled_.data(),
                              shown.w * 4, surface->format->format, base, surface->pitch);
        }
        if (options_.lab && !text_mode_) draw_panel_into(surface);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (whole || options_.lab) {
            SDL_UpdateWindowSurface(window_.get());
        } else {
            SDL_UpdateWindowSurfaceRects(window_.get(), &shown, 1);
        }
    }

    // The screen's texture for a screen of w x h pixels (the picture, the text screen); false
    // when it cannot be made.
    bool prepare_screen(int w, int h) {
        if (screen_ != nullptr && screen_size_ == std::pair(w, h)) return true;
        screen_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, w, h));
        screen_size_ = screen_ == nullptr ? std::pair(0, 0) : std::pair(w, h);
        if (screen_ == nullptr) return false;
        SDL_SetTextureScaleMode(screen_.get(), SDL_ScaleModeNearest);
        upscaled_.reset(); // its blocks were of the other screen's pixels
        return true;
    }

    // The blocks' texture for a screen of source_w x source_h shown at shown.w x shown.h;
    // false when the renderer cannot draw into textures.
    bool prepare_upscaled(const SDL_Rect& shown, int source_w, int source_h) {
        if (SDL_RenderTargetSupported(renderer_.get()) == SDL_FALSE) return false;
        int kx = std::max(1, (shown.w + source_w - 1) / source_w);
        int ky = std::max(1, (shown.h + source_h - 1) / source_h);
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
            if (info.max_texture_width > 0)
                kx = std::min(kx, std::max(1, info.max_texture_width / source_w));
            if (info.max_texture_height > 0)
                ky = std::min(ky, std::max(1, info.max_texture_height / source_h));
        }
        if (std::pair(kx, ky) == upscale_ && upscaled_ != nullptr) return true;
        upscaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, kx * source_w, ky * source_h));
        upscale_ = upscaled_ == nullptr ? std::pair(0, 0) : std::pair(kx, ky);
        if (upscaled_ == nullptr) return false;
        SDL_SetTextureScaleMode(upscaled_.get(), SDL_ScaleModeLinear);
        return true;
    }

    void draw_with_renderer(const std::uint32_t* colours, int source_w, int source_h) {
        SDL_Renderer* r = renderer_.get();
        if (!prepare_screen(source_w, source_h)) return;
        SDL_UpdateTexture(screen_.get(), nullptr, colours,
                          source_w * static_cast<int>(sizeof(std::uint32_t)));
        int out_w = 0;
        int out_h = 0;
        SDL_GetRendererOutputSize(r, &out_w, &out_h);
        SDL_Rect shown = place_picture(out_w, out_h);
        report(out_w, out_h, shown);
        bool blocks = prepare_upscaled(shown, source_w, source_h) &&
                      SDL_SetRenderTarget(r, upscaled_.get()) == 0;
        if (blocks) {
            SDL_RenderCopy(r, screen_.get(), nullptr, nullptr);
            SDL_SetRenderTarget(r, nullptr);
        }
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        // Without render targets the pixels are scaled straight, rows a line uneven at worst.
        SDL_RenderCopy(r, blocks ? upscaled_.get() : screen_.get(), nullptr, &shown);
        if (options_.lab && !text_mode_ && panel_height_ > 0) {
            if (panel_texture_ == nullptr || panel_texture_height_ != panel_height_) {
                panel_texture_.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888,
                                                       SDL_TEXTUREACCESS_STREAMING,
                                                       pc::lab_panel_width, panel_height_));
                panel_texture_height_ = panel_height_;
                if (panel_texture_ != nullptr)
                    SDL_SetTextureScaleMode(panel_texture_.get(), SDL_ScaleModeNearest);
            }
            if (panel_texture_ != nullptr) {
                SDL_UpdateTexture(panel_texture_.get(), nullptr, panel_.data(),
                                  pc::lab_panel_width * int(sizeof(std::uint32_t)));
                SDL_RenderCopy(r, panel_texture_.get(), nullptr, &panel_rect_);
            }
        }
        SDL_RenderPresent(r);
    }

    // The lab's panel into its place in the window's framebuffer, nearest neighbours.
    void draw_panel_into(SDL_Surface* surface) {
        const SDL_Rect& to = panel_rect_;
        if (panel_height_ <= 0 || to.w <= 0 || to.h <= 0 || surface->format->BytesPerPixel != 4)
            return;
        if (to.x < 0 || to.y < 0 || to.x + to.w > surface->w || to.y + to.h > surface->h) return;
        scaled_.resize(std::size_t(to.w) * to.h);
        for (int y = 0; y < to.h; ++y) {
            const std::uint32_t* in =
                panel_.data() + std::size_t(y * panel_height_ / to.h) * pc::lab_panel_width;
            std::uint32_t* out = scaled_.data() + std::size_t(y) * to.w;
            for (int x = 0; x < to.w; ++x) out[x] = in[x * pc::lab_panel_width / to.w];
        }
        auto* base = static_cast<std::uint8_t*>(surface->pixels) +
                     std::size_t(to.y) * surface->pitch + std::size_t(to.x) * 4;
        SDL_ConvertPixels(to.w, to.h, SDL_PIXELFORMAT_ARGB8888, scaled_.data(), to.w * 4,
                          surface->format->format, base, surface->pitch);
    }

    // Destroyed last: the SDL objects below need the video subsystem.
    std::unique_ptr<SdlVideo> video_;
    WindowSettings options_;
    bool report_; // INTRO_WINDOW_REPORT set: each new layout on stderr, for the tests
    std::array<int, 6> reported_{};
    SdlPtr<SDL_Window> window_;
    SdlPtr<SDL_Renderer> renderer_; // null: the framebuffer, drawn on the CPU
    std::string renderer_name_;
    bool vsync_ = false;
    SdlPtr<SDL_Texture> screen_; // the screen's pixels, scaled nearest-neighbour
    std::pair<int, int> screen_size_{0, 0};
    SdlPtr<SDL_Texture> upscaled_; // whole blocks, scaled linearly
    std::pair<int, int> upscale_{0, 0};
    SDL_Surface* framebuffer_ = nullptr; // the window's, as last drawn into
    int framebuffer_w_ = 0, framebuffer_h_ = 0;
    SharpScaler scaler_;
    std::vector<std::uint32_t> scaled_; // for a framebuffer of another pixel format
    Presenter presenter_;
    bool timed_ = false; // presented at the display's refreshes rather than at once
    FrameCopy newest_;   // presented by the show last (number 0: the mode set's blank)
    FrameCopy shown_;    // on the screen
    int next_shot_ = 1;
    std::vector<std::uint8_t> shot_;   // a screenshot's pixels at 4:3
    pc::Follower* follower_ = nullptr; // the music, held with the Pause key
    bool text_mode_ = false;           // held open after the show, showing the text screen
    std::vector<std::uint32_t> text_;  // the text screen's colours
    std::vector<std::uint32_t> panel_; // the lab's, under the picture
    int panel_height_ = 0;
    SDL_Rect picture_{0, 0, 0, 0}, panel_rect_{0, 0, 0, 0}; // where they were last drawn
    SdlPtr<SDL_Texture> panel_texture_;
    int panel_texture_height_ = 0;
    std::array<std::uint32_t, screen_width * screen_height> argb_{};
};

} // namespace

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
    // The window's class, which desktop entries and window rules match (also on Wayland).
    setenv("SDL_VIDEO_X11_WMCLASS", "velmoran", 1);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "velmoran", 1);
    SDL_SetHint(SDL_HINT_APP_NAME, "VELMORAN");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); // the framebuffer is the native one
    // Before SDL opens its connections, so that none can fail with Xlib's fatal handlers.
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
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
