// The window host's class, for its pieces in other files (the lab's screen): the SDL window,
// what draws into it, the screenshots, and the modes it shows (the show, the text screen
// after it, the lab).
#pragma once

#include "intro/hosts/common/frame_copy.h"
#include "intro/hosts/window/lab_window.h"
#include "intro/hosts/window/options.h"
#include "intro/hosts/window/presenter.h"
#include "intro/hosts/window/renderer.h"
#include "intro/hosts/window/screenshots.h"
#include "intro/pc/follower.h"
#include "intro/pc/host.h"
#include "intro/pc/lab_screen.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hosts {

// SDL's video subsystem, from a successful SDL_InitSubSystem to the end of the host.
struct SdlVideo {
    SdlVideo() = default;
    ~SdlVideo() { SDL_Quit(); }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

class Window final : public pc::Host {
  public:
    Window(std::unique_ptr<SdlVideo> video, const WindowSettings& options);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    static constexpr const char* report_variable = "INTRO_WINDOW_REPORT";

    pc::Status display_on() override;
    pc::Status display_off(bool cut_short) override;
    bool show_text(std::string_view text) override;
    pc::Status show(const pc::Frame& frame) override;
    void idle(double seconds) override;
    pc::Input poll() override;
    bool real_time() const override { return !options_.lab && presenter_.pace() == Pace::show; }
    pc::LabScreen* lab_screen() override { return lab_.get(); }
    void set_follower(pc::Follower* follower) override { follower_ = follower; }

    // For the lab's screen.
    SDL_Window* sdl_window() const { return window_.get(); }
    const WindowSettings& settings() const { return options_; }
    Renderer& renderer() { return renderer_; }
    Screenshots& screenshots() { return shots_; }
    pc::Follower* follower() const { return follower_; }
    bool text_mode() const { return text_mode_; }
    void toggle_fullscreen();
    // With INTRO_WINDOW_REPORT set, each new layout as a line on stderr, for the tests.
    void report(int out_w, int out_h, const Rect& shown);
    // And the lab's panel: its rows shown, of how many, and where.
    void report_panel(const LabLayout& layout, int panel_height);
    // What the screen shows now: the frame on it, the lab, or the text screen after the show.
    void draw_current();

  private:
    void pause(pc::Input& input);
    void held(pc::Input& input);
    void present();
    void draw_frame();
    pc::Status open();
    pc::Status open_saver_window();
    double display_hz();
    int scale_on_screen(int wanted, int shape_h, int extra_h) const;
    void close();
    void set_icon();

    // Destroyed last: the SDL objects below need the video subsystem.
    std::unique_ptr<SdlVideo> video_;
    WindowSettings options_;
    bool report_; // INTRO_WINDOW_REPORT set
    std::array<int, 6> reported_{};
    std::array<int, 7> reported_panel_{};
    SdlPtr<SDL_Window> window_;
    Renderer renderer_;
    Presenter presenter_;
    bool timed_ = false; // presented at the display's refreshes rather than at once
    FrameCopy newest_;   // presented by the show last (number 0: the mode set's blank)
    FrameCopy shown_;    // on the screen
    Screenshots shots_;
    pc::Follower* follower_ = nullptr; // the music, held with the Pause key, muted with M
    bool text_mode_ = false;           // held open after the show, showing the text screen
    bool paused_ = false;              // held with the Pause key: its mark over the picture
    std::vector<std::uint32_t> text_;  // the text screen's colours
    std::array<std::uint32_t, pc::screen_width * pc::screen_height> argb_{};
    std::unique_ptr<LabWindow> lab_; // with --lab
};

// A frame's indices through its palette into ARGB colours.
void to_argb(const std::uint8_t* pixels, std::size_t n, const pc::Palette& palette,
             std::uint32_t* out);

// Ctrl+C, which in a window is no key of the PC but the same stop as in a terminal.
bool is_interrupt(const SDL_Keysym& key);
bool is_fullscreen_toggle(const SDL_Keysym& key);
bool is_screenshot_key(const SDL_Keysym& key);

} // namespace hosts
