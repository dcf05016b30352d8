// The lab's screen in the window: the step the lab shows over its panel, both fitted to the
// window (lab_layout), and the keys, the pointer and the wheel turned into the lab's commands.
#pragma once

#include "intro/hosts/common/frame_copy.h"
#include "intro/hosts/window/layout.h"
#include "intro/pc/lab_screen.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hosts {

class Window;

class LabWindow final : public pc::LabScreen {
  public:
    explicit LabWindow(Window& window) : window_(window) {}

    void show_lab(const pc::LabPicture& shown) override;
    pc::LabInput lab_input(double seconds) override;
    std::string copy_text(const std::string& text) override;

    // What the lab showed last, drawn again (the window exposed, resized).
    void show_again();

  private:
    std::pair<int, int> picture_pixel(int x, int y) const;
    void scroll(int rows);

    Window& window_;
    FrameCopy shown_;
    std::vector<std::uint32_t> panel_;
    int panel_height_ = 0;
    int scroll_ = 0;      // the panel's first row shown, where it does not fit
    std::string overlay_; // over the picture on the screen, never in the frame
    std::pair<int, int> pinned_{-1, -1};
    LabLayout layout_;
    std::array<std::uint32_t, pc::screen_width * pc::screen_height> argb_{};
};

// The lab's command for a key, as the table of keys has it, if it is one of the lab's keys;
// true then.
bool lab_command(const SDL_Keysym& key, pc::LabInput& input);

// SDL's keycode for a key as the table of keys names it ("Esc", "PageDown", "k"), or
// SDLK_UNKNOWN.
SDL_Keycode sdl_key(const std::string& name);

} // namespace hosts
