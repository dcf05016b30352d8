// The window host (SDL2): the screen at 4:3 with sharp pixels, letterboxed in a resizable
// window, on the wall clock. Keys become the PC's keystrokes; closing the window ends the show.
#include "intro/hosts/hosts.h"
#include "intro/pc/host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#undef Status // Xlib's macro, which would rename pc::Status

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace hosts {
namespace {

// How a frame reaches the window:
//  1. Its colour indices go through its palette into `screen`, a 320x200 texture.
//  2. `screen` is drawn nearest-neighbour into `upscaled`, k times as large each way, k the
//     smallest whole number that makes it at least as large as the rectangle shown: every
//     pixel becomes a k x k block.
//  3. `upscaled` is drawn with linear filtering into the largest 4:3 rectangle that fits the
//     window, centred on black. Shrinking whole blocks softens only their edges, so rows and
//     columns stay even and sharp, each pixel 1.2 times as tall as it is wide.

// The screen of mode 0x13, the only one the show presents.
using pc::screen_height;
using pc::screen_width;

constexpr int default_width = 960;
constexpr int default_height = 720;

struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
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

// The largest 4:3 rectangle inside an output of w x h pixels, centred.
SDL_Rect letterbox(int w, int h) {
    int shown_w = w;
    int shown_h = w * 3 / 4;
    if (shown_h > h) {
        shown_h = h;
        shown_w = h * 4 / 3;
    }
    return {(w - shown_w) / 2, (h - shown_h) / 2, shown_w, shown_h};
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

bool is_fullscreen_toggle(const SDL_Keysym& key) {
    bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    return key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT) != 0);
}

class Window final : public pc::Host {
  public:
    explicit Window(std::unique_ptr<SdlVideo> video) : video_(std::move(video)) {}
    ~Window() override { close(); }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    pc::Status display_on() override {
        if (window_ == nullptr) {
            if (pc::Status s = open(); !s.ok()) {
                close();
                return s;
            }
        }
        // A mode set blanks the screen.
        argb_.fill(0xFF000000);
        upload_and_draw();
        return {};
    }

    pc::Status display_off(bool /*cut_short*/) override {
        close();
        return {};
    }

    pc::Status show(const pc::Frame& frame) override {
        if (window_ == nullptr) return {}; // text mode: nothing of this reaches the window
        std::array<std::uint32_t, 256> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const pc::Rgb& c = frame.palette[i];
            colours[i] = 0xFF000000U | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        }
        const std::size_t n = std::min(argb_.size(), std::size_t(frame.width) * frame.height);
        for (std::size_t i = 0; i < n; ++i) argb_[i] = colours[frame.pixels[i]];
        upload_and_draw();
        return {};
    }

    pc::Input poll() override {
        pc::Input input;
        bool redraw = false;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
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
                if (is_fullscreen_toggle(event.key.keysym)) {
                    toggle_fullscreen();
                    redraw = true;
                } else if (!is_modifier(event.key.keysym.sym)) {
                    ++input.keys;
                }
                break;
            default:
                break;
            }
        }
        if (redraw && window_ != nullptr) draw();
        return input;
    }

    bool real_time() const override { return true; }

  private:
    pc::Status open() {
        int width = default_width;
        int height = default_height;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            // A small desktop gets a smaller window of the same shape.
            double fit = std::min({1.0, 0.9 * usable.w / width, 0.9 * usable.h / height});
            width = static_cast<int>(width * fit);
            height = static_cast<int>(height * fit);
        }
        window_.reset(SDL_CreateWindow("intro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
        if (window_ == nullptr) return failed("cannot open a window");
        SDL_SetWindowMinimumSize(window_.get(), screen_width / 2, screen_height * 6 / 10);
        // No vsync: the machine paces the frames.
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1,
                                           SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
        if (renderer_ == nullptr)
            renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
        if (renderer_ == nullptr) return failed("cannot draw in the window");
        screen_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height));
        if (screen_ == nullptr) return failed("cannot draw in the window");
        SDL_SetTextureScaleMode(screen_.get(), SDL_ScaleModeNearest);
        SDL_StopTextInput(); // keys only; no input method popping up
        // Last: making the renderer may have made the window anew.
        note_x_window(window_.get());
        return {};
    }

    static pc::Status failed(const char* what) {
        return pc::failed(std::string(what) + ": " + SDL_GetError());
    }

    void close() {
        note_x_window(nullptr);
        upscaled_.reset();
        upscale_ = 0;
        screen_.reset();
        renderer_.reset();
        window_.reset();
    }

    void toggle_fullscreen() {
        if (window_ == nullptr) return;
        bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
        SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    }

    void upload_and_draw() {
        SDL_UpdateTexture(screen_.get(), nullptr, argb_.data(),
                          screen_width * static_cast<int>(sizeof(std::uint32_t)));
        draw();
    }

    // The block size for a rectangle shown at w x h, and the texture that holds the blocks.
    // False when the renderer cannot draw into textures.
    bool prepare_upscaled(const SDL_Rect& shown) {
        if (SDL_RenderTargetSupported(renderer_.get()) == SDL_FALSE) return false;
        int k = std::max({1, (shown.w + screen_width - 1) / screen_width,
                          (shown.h + screen_height - 1) / screen_height});
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
            if (info.max_texture_width > 0)
                k = std::min(k, std::max(1, info.max_texture_width / screen_width));
            if (info.max_texture_height > 0)
                k = std::min(k, std::max(1, info.max_texture_height / screen_height));
        }
        if (k == upscale_ && upscaled_ != nullptr) return true;
        upscaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, k * screen_width,
                                          k * screen_height));
        upscale_ = upscaled_ == nullptr ? 0 : k;
        if (upscaled_ == nullptr) return false;
        SDL_SetTextureScaleMode(upscaled_.get(), SDL_ScaleModeLinear);
        return true;
    }

    void draw() {
        SDL_Renderer* r = renderer_.get();
        int out_w = 0;
        int out_h = 0;
        SDL_GetRendererOutputSize(r, &out_w, &out_h);
        SDL_Rect shown = letterbox(out_w, out_h);
        bool blocks = prepare_upscaled(shown) && SDL_SetRenderTarget(r, upscaled_.get()) == 0;
        if (blocks) {
            SDL_RenderCopy(r, screen_.get(), nullptr, nullptr);
            SDL_SetRenderTarget(r, nullptr);
        }
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        // Without render targets the pixels are scaled straight, rows a line uneven at worst.
        SDL_RenderCopy(r, blocks ? upscaled_.get() : screen_.get(), nullptr, &shown);
        SDL_RenderPresent(r);
    }

    // Destroyed last: the SDL objects below need the video subsystem.
    std::unique_ptr<SdlVideo> video_;
    SdlPtr<SDL_Window> window_;
    SdlPtr<SDL_Renderer> renderer_;
    SdlPtr<SDL_Texture> screen_;   // 320x200, scaled nearest-neighbour
    SdlPtr<SDL_Texture> upscaled_; // whole blocks, scaled linearly
    int upscale_ = 0;
    std::array<std::uint32_t, screen_width * screen_height> argb_{};
};

} // namespace

pc::Status open_window(const Settings& /*settings*/, std::unique_ptr<pc::Host>& host) {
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
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // Before SDL opens its connections, so that none can fail with Xlib's fatal handlers.
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return pc::failed("cannot open a window" + where + ": " + SDL_GetError());
    host = std::make_unique<Window>(std::make_unique<SdlVideo>());
    return {};
}

} // namespace hosts
