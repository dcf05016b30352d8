// How the window draws, sharp at any size:
//  1. A screen's colour indices go through its palette into colours (the host does that).
//  2. These are scaled up by whole factors with nearest neighbours, kx across and ky down,
//     the smallest that make them at least as large as the rectangle shown: every pixel
//     becomes a kx x ky block.
//  3. The blocks are scaled down with linear filtering into that rectangle. Shrinking whole
//     blocks softens only their edges, so rows and columns stay even.
// A graphics card does 2 and 3 with textures; without one (Mesa's software GL costs many
// threads' time a frame) the window draws them itself on the CPU into its framebuffer.
#pragma once

#include "intro/hosts/window/layout.h"
#include "intro/hosts/window/sharp_scaler.h"
#include "intro/pc/status.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace hosts {

struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
template <class T> using SdlPtr = std::unique_ptr<T, SdlDeleter>;

// Rows of a panel of ARGB colours, drawn with nearest neighbours under the picture.
struct PanelView {
    const std::vector<std::uint32_t>* pixels = nullptr; // width x height
    int width = 0, height = 0;
    int from = 0, rows = 0; // the rows shown
    Rect at;                // where they go
};

class Renderer {
  public:
    Renderer() = default;
    ~Renderer() { close(); }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // On `window`: a graphics card's renderer, unless it draws in software (or --renderer
    // says otherwise); then the window's framebuffer, drawn on the CPU.
    pc::Status open(SDL_Window* window, const WindowSettings& options);
    // The framebuffer alone, as for a window another program made.
    pc::Status open_framebuffer(SDL_Window* window);
    void close();

    bool on_card() const { return renderer_ != nullptr; }
    bool vsync() const { return renderer_ != nullptr && vsync_; }
    const std::string& name() const { return name_; }
    // The output's size in pixels (0x0 when there is none yet).
    std::pair<int, int> output_size() const;
    // The next draw fills all of the output, the bars too.
    void redraw_all() { framebuffer_ = nullptr; }

    // A screen of w x h colours into `shown`, the rest black, and the panel's rows if given.
    void draw(const std::uint32_t* colours, int w, int h, const Rect& shown,
              const PanelView* panel = nullptr);

  private:
    bool prepare_screen(int w, int h);
    bool prepare_upscaled(const SDL_Rect& shown, int source_w, int source_h);
    void draw_with_renderer(const std::uint32_t* colours, int w, int h, const SDL_Rect& shown,
                            const PanelView* panel);
    void draw_in_framebuffer(const std::uint32_t* colours, int w, int h, const SDL_Rect& shown,
                             const PanelView* panel);
    void draw_panel_into(SDL_Surface* surface, const PanelView& panel);

    SDL_Window* window_ = nullptr;
    SdlPtr<SDL_Renderer> renderer_; // null: the framebuffer, drawn on the CPU
    std::string name_;
    bool vsync_ = false;
    SdlPtr<SDL_Texture> screen_; // the screen's pixels, scaled nearest-neighbour
    std::pair<int, int> screen_size_{0, 0};
    SdlPtr<SDL_Texture> upscaled_; // whole blocks, scaled linearly
    std::pair<int, int> upscale_{0, 0};
    SdlPtr<SDL_Texture> panel_texture_;
    std::pair<int, int> panel_size_{0, 0};
    SDL_Surface* framebuffer_ = nullptr; // the window's, as last drawn into
    int framebuffer_w_ = 0, framebuffer_h_ = 0;
    SharpScaler scaler_;
    std::vector<std::uint32_t> scaled_; // for a framebuffer of another pixel format
};

} // namespace hosts
