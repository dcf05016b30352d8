// The window's drawing: with a graphics card's textures, or on the CPU into its framebuffer.
#include "intro/hosts/window/renderer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace hosts {
namespace {

SDL_Rect sdl(const Rect& r) {
    return {r.x, r.y, r.w, r.h};
}

// SDL_GetError tells the latest error, so this has to be called before another SDL call can
// replace it.
pc::Status failed(const char* what) {
    return pc::failed(std::string(what) + ": " + SDL_GetError());
}

// Whether the GL behind the current context draws on the CPU (Mesa's llvmpipe, softpipe,
// swrast, lavapipe), which costs more than drawing without it.
bool gl_is_software() {
    using GetString = const unsigned char* (*)(unsigned);
    // Asked for by name, so the program need not link against GL. Where the function or the name
    // is not to be had the answer is false, and the renderer is kept.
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
    // With ec passed, a machine without /dev/dri gives an empty range here, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().starts_with("renderD")) return true;
    return false;
}

} // namespace

// Takes the framebuffer when software is asked for or no graphics device is found, else tries an
// SDL renderer. One asked for by name is used or ends in an error; one left to choice falls back
// to the framebuffer.
pc::Status Renderer::open(SDL_Window* window, const WindowSettings& options) {
    window_ = window;
    const std::string& wanted = options.renderer;
    if (wanted == "software" || (wanted.empty() && !has_graphics_device()))
        return open_framebuffer(window);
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
    if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
    renderer_.reset(SDL_CreateRenderer(window, index, flags));
    if (renderer_ == nullptr && !wanted.empty())
        return failed(("cannot draw in the window with '" + wanted + "'").c_str());
    SDL_RendererInfo info{};
    if (renderer_ != nullptr) SDL_GetRendererInfo(renderer_.get(), &info);
    // Tested only now because GL can name its driver only once there is a context. The renderer is
    // destroyed before the framebuffer is opened, since SDL does not allow a window's surface
    // beside a renderer.
    if (renderer_ != nullptr && wanted.empty() &&
        (std::strcmp(info.name, "software") == 0 ||
         (std::strncmp(info.name, "opengl", 6) == 0 && gl_is_software())))
        renderer_.reset();
    if (renderer_ == nullptr) return open_framebuffer(window);
    name_ = info.name;
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // Made now so that a failure is reported when the window opens; in draw_with_renderer it would
    // only leave the frame undrawn.
    if (!prepare_screen(pc::screen_width, pc::screen_height))
        return failed("cannot draw in the window");
    return {};
}

pc::Status Renderer::open_framebuffer(SDL_Window* window) {
    window_ = window;
    name_ = "software";
    // Only tried here, not kept: SDL owns the surface and replaces it when the window changes
    // size, so it is asked for again at each use.
    if (SDL_GetWindowSurface(window) == nullptr) return failed("cannot draw in the window");
    return {};
}

// The textures go before the renderer that made them, since destroying an SDL renderer frees its
// textures too. A null framebuffer_ makes the next drawing on the CPU paint its margins anew.
void Renderer::close() {
    upscaled_.reset();
    upscale_ = {0, 0};
    screen_.reset();
    screen_size_ = {0, 0};
    panel_texture_.reset();
    panel_size_ = {0, 0};
    renderer_.reset();
    framebuffer_ = nullptr;
    window_ = nullptr;
}

// The size in the output's own pixels, which on a dense display can be more than the window's size
// in SDL's units; 0x0 when nothing is open.
std::pair<int, int> Renderer::output_size() const {
    int w = 0;
    int h = 0;
    if (renderer_ != nullptr) {
        SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    } else if (window_ != nullptr) {
        if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
            w = surface->w;
            h = surface->h;
        }
    }
    return {w, h};
}

void Renderer::draw(const std::uint32_t* colours, int w, int h, const Rect& shown,
                    const PanelView* panel) {
    if (window_ == nullptr) return;
    if (renderer_ != nullptr) {
        draw_with_renderer(colours, w, h, sdl(shown), panel);
    } else {
        draw_in_framebuffer(colours, w, h, sdl(shown), panel);
    }
}

void Renderer::draw_in_framebuffer(const std::uint32_t* colours, int source_w, int source_h,
                                   const SDL_Rect& shown, const PanelView* panel) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
    // The size is compared as well as the pointer, since a new surface can lie at the old one's
    // address.
    const bool whole =
        surface != framebuffer_ || surface->w != framebuffer_w_ || surface->h != framebuffer_h_;
    // The black margins last from frame to frame, so without a panel only a new surface needs them
    // painted. With one, the picture and the panel can move within the same window.
    if (whole || panel != nullptr) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        framebuffer_ = surface;
        framebuffer_w_ = surface->w;
        framebuffer_h_ = surface->h;
    }
    // The scaler writes straight to memory, where SDL clips nothing, so a rectangle that passes an
    // edge has to stop here.
    if (shown.w <= 0 || shown.h <= 0 || shown.x < 0 || shown.y < 0 ||
        shown.x + shown.w > surface->w || shown.y + shown.h > surface->h)
        return;
    scaler_.resize(source_w, source_h, shown.w, shown.h);
    // RGB888 in SDL has the same four bytes with the top one unused, so the scaler can write to it
    // directly as well.
    const bool argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                      surface->format->format == SDL_PIXELFORMAT_RGB888;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // Rows are pitch bytes apart, which can be more than the width needs. An 800x600 picture at
    // 80,60 with a pitch of 3840 starts at byte 60 * 3840 + 80 * 4 = 230720.
    auto* base = static_cast<std::uint8_t*>(surface->pixels) +
                 std::size_t(shown.y) * surface->pitch + std::size_t(shown.x) * 4;
    if (argb) {
        scaler_.scale(colours, reinterpret_cast<std::uint32_t*>(base),
                      std::size_t(surface->pitch) / 4);
    } else {
        scaled_.resize(std::size_t(shown.w) * shown.h);
        scaler_.scale(colours, scaled_.data(), std::size_t(shown.w));
        SDL_ConvertPixels(shown.w, shown.h, SDL_PIXELFORMAT_ARGB8888, scaled_.data(), shown.w * 4,
                          surface->format->format, base, surface->pitch);
    }
    if (panel != nullptr) draw_panel_into(surface, *panel);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole || panel != nullptr) {
        SDL_UpdateWindowSurface(window_);
    } else {
        SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
    }
}

// The screen's texture for a screen of w x h pixels (the picture, the text screen); false
// when it cannot be made.
bool Renderer::prepare_screen(int w, int h) {
    if (screen_ != nullptr && screen_size_ == std::pair(w, h)) return true;
    screen_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, w, h));
    screen_size_ = screen_ == nullptr ? std::pair(0, 0) : std::pair(w, h);
    if (screen_ == nullptr) return false;
    SDL_SetTextureScaleMode(screen_.get(), SDL_ScaleModeNearest);
    upscaled_.reset(); // its blocks were of the other screen's pixels
    return true;
}

// The blocks' texture for a screen of source_w x source_h shown at shown.w x shown.h; false
// when the renderer cannot draw into textures.
bool Renderer::prepare_upscaled(const SDL_Rect& shown, int source_w, int source_h) {
    if (SDL_RenderTargetSupported(renderer_.get()) == SDL_FALSE) return false;
    // Rounded up, so the blocks are at least as large as the picture shown: 320x200 at 800x600
    // gives 3 and 3, a 960x600 texture that is then only shrunk across.
    int kx = std::max(1, (shown.w + source_w - 1) / source_w);
    int ky = std::max(1, (shown.h + source_h - 1) / source_h);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
        // A limit of 0 means none is reported. With one of 4096, a source 320 wide gets at most 12
        // across; the inner max keeps the factor from falling to 0.
        if (info.max_texture_width > 0)
            kx = std::min(kx, std::max(1, info.max_texture_width / source_w));
        if (info.max_texture_height > 0)
            ky = std::min(ky, std::max(1, info.max_texture_height / source_h));
    }
    // upscale_ holds the factors and not the source's size; that is enough because prepare_screen
    // drops upscaled_ when the size changes.
    if (std::pair(kx, ky) == upscale_ && upscaled_ != nullptr) return true;
    upscaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_TARGET, kx * source_w, ky * source_h));
    upscale_ = upscaled_ == nullptr ? std::pair(0, 0) : std::pair(kx, ky);
    if (upscaled_ == nullptr) return false;
    SDL_SetTextureScaleMode(upscaled_.get(), SDL_ScaleModeLinear);
    return true;
}

void Renderer::draw_with_renderer(const std::uint32_t* colours, int source_w, int source_h,
                                  const SDL_Rect& shown, const PanelView* panel) {
    SDL_Renderer* r = renderer_.get();
    // Comes before prepare_upscaled, since it may drop upscaled_, which that then makes again.
    if (!prepare_screen(source_w, source_h)) return;
    SDL_UpdateTexture(screen_.get(), nullptr, colours,
                      source_w * static_cast<int>(sizeof(std::uint32_t)));
    bool blocks =
        prepare_upscaled(shown, source_w, source_h) && SDL_SetRenderTarget(r, upscaled_.get()) == 0;
    if (blocks) {
        SDL_RenderCopy(r, screen_.get(), nullptr, nullptr);
        // Back to the window, or the clearing and the copies below would land in upscaled_.
        SDL_SetRenderTarget(r, nullptr);
    }
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // Without render targets the pixels are scaled straight, rows a line uneven at worst.
    SDL_RenderCopy(r, blocks ? upscaled_.get() : screen_.get(), nullptr, &shown);
    if (panel != nullptr && panel->rows > 0) {
        const std::pair size(panel->width, panel->height);
        // The texture holds the whole panel, so scrolling changes only the rows picked from it and
        // needs no new texture.
        if (panel_texture_ == nullptr || panel_size_ != size) {
            panel_texture_.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888,
                                                   SDL_TEXTUREACCESS_STREAMING, panel->width,
                                                   panel->height));
            panel_size_ = size;
            if (panel_texture_ != nullptr)
                SDL_SetTextureScaleMode(panel_texture_.get(), SDL_ScaleModeNearest);
        }
        if (panel_texture_ != nullptr) {
            SDL_UpdateTexture(panel_texture_.get(), nullptr, panel->pixels->data(),
                              panel->width * int(sizeof(std::uint32_t)));
            const SDL_Rect from{0, panel->from, panel->width, panel->rows};
            const SDL_Rect to = sdl(panel->at);
            SDL_RenderCopy(r, panel_texture_.get(), &from, &to);
        }
    }
    SDL_RenderPresent(r);
}

// The panel's rows into their place in the framebuffer, nearest neighbours.
void Renderer::draw_panel_into(SDL_Surface* surface, const PanelView& panel) {
    const Rect& to = panel.at;
    if (panel.rows <= 0 || to.w <= 0 || to.h <= 0) return;
    if (to.x < 0 || to.y < 0 || to.x + to.w > surface->w || to.y + to.h > surface->h) return;
    // scaled_ is shared with the picture, whose pixels are already in the surface by now.
    scaled_.resize(std::size_t(to.w) * to.h);
    // Each output pixel takes the panel pixel its place falls on: 50 rows drawn 100 high show each
    // row twice, and a panel 640 wide in 480 pixels loses every fourth column, x 2 taking column 2
    // and x 3 column 4.
    for (int y = 0; y < to.h; ++y) {
        const std::uint32_t* in =
            panel.pixels->data() +
            std::size_t(panel.from + y * panel.rows / to.h) * std::size_t(panel.width);
        std::uint32_t* out = scaled_.data() + std::size_t(y) * to.w;
        for (int x = 0; x < to.w; ++x) out[x] = in[x * panel.width / to.w];
    }
    auto* base = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(to.y) * surface->pitch +
                 std::size_t(to.x) * 4;
    SDL_ConvertPixels(to.w, to.h, SDL_PIXELFORMAT_ARGB8888, scaled_.data(), to.w * 4,
                      surface->format->format, base, surface->pitch);
}

} // namespace hosts
