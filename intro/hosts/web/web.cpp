// The page host (browser build): frames go to the page's canvas, keys, clicks and taps come from
// the page, and every wait of the show gives control back to the browser.
#include "intro/hosts/web/web.h"
#include "intro/pc/host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

// How a frame reaches the screen:
//  1. show() turns its colour indices through its palette into `rgba_`, the canvas's own pixel
//     layout, and tells the page the newest frame's number and its time on the show's clock
//     (which the page's music keeps to).
//  2. The page draws `rgba_` on its next animation frame if the number moved on, so a 60 Hz and
//     a 120 Hz screen both show the newest presented frame and the show keeps its 70.086 Hz.
//  3. Between frames the machine waits in idle(); emscripten_sleep() unwinds the show to the
//     browser (Asyncify) and resumes it on a timer, so the page draws and takes input meanwhile.
// In the page's stepping mode (a test) the clock is virtual and show() draws at once, then
// waits until the page lets the next frame through.
//
// The page (web/page.js) passes its callbacks in as Module.page; it owns the input listeners,
// because it outlives every run of the show.

// clang-format off
EM_JS(int, page_stepping, (), { return Module.page.stepping ? 1 : 0; });
EM_JS(void, page_display_on, (), { Module.page.displayOn(); });
EM_JS(void, page_display_off, (), { Module.page.displayOff(); });
EM_JS(void, page_frame, (const std::uint8_t* rgba, const std::uint8_t* indices,
                         const std::uint8_t* palette, int number, double time), {
    Module.page.frame(Module.HEAPU8, rgba, indices, palette, number, time);
});
EM_JS(int, page_keys, (), { return Module.page.takeKeys(); });
EM_JS(int, page_holds, (int number), { return Module.page.holds(number) ? 1 : 0; });
EM_ASYNC_JS(void, page_hold, (int number), { await Module.page.hold(number); });
// clang-format on

namespace hosts {
namespace {

class Page final : public pc::Host {
  public:
    explicit Page(bool stepping) : stepping_(stepping) {}

    pc::Status display_on() override {
        // A mode set blanks the screen.
        rgba_.fill(opaque_black);
        indices_.fill(0);
        palette_.fill(0);
        page_display_on();
        page_frame(bytes(rgba_), indices_.data(), palette_.data(), 0, 0.0);
        return {};
    }

    pc::Status display_off(bool /*cut_short*/) override {
        page_display_off();
        return {};
    }

    pc::Status show(const pc::Frame& frame) override {
        std::array<std::uint32_t, 256> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const pc::Rgb& c = frame.palette[i];
            // Bytes R, G, B, A in (little-endian) memory: the layout of the canvas's ImageData.
            colours[i] = opaque_black | (std::uint32_t{c.b} << 16) | (std::uint32_t{c.g} << 8) |
                         std::uint32_t{c.r};
            palette_[3 * i] = c.r;
            palette_[3 * i + 1] = c.g;
            palette_[3 * i + 2] = c.b;
        }
        const std::size_t n = std::min(rgba_.size(), std::size_t(frame.width) * frame.height);
        for (std::size_t i = 0; i < n; ++i) {
            indices_[i] = frame.pixels[i];
            rgba_[i] = colours[frame.pixels[i]];
        }
        const int number = static_cast<int>(frame.number);
        page_frame(bytes(rgba_), indices_.data(), palette_.data(), number, frame.time);
        // The show goes on once the page lets this frame through; a key pressed meanwhile
        // arrives right after it.
        if (stepping_ && page_holds(number) != 0) page_hold(number);
        return {};
    }

    pc::Input poll() override { return {page_keys(), false}; }

    bool real_time() const override { return !stepping_; }

    void idle(double seconds) override {
        if (stepping_) return; // the virtual clock moves on its own; show() yields
        // Even a wait of 0 gives the browser its turn: a frame is drawn, input arrives.
        emscripten_sleep(static_cast<unsigned>(std::lround(std::max(seconds, 0.0) * 1000)));
    }

  private:
    static constexpr std::uint32_t opaque_black = 0xFF000000U;

    static const std::uint8_t* bytes(const std::array<std::uint32_t, pc::video_memory_size>& a) {
        return reinterpret_cast<const std::uint8_t*>(a.data());
    }

    bool stepping_;
    std::array<std::uint32_t, pc::video_memory_size> rgba_{};
    // What the frame was made of, for the page's test mode to check against the record.
    std::array<std::uint8_t, pc::video_memory_size> indices_{};
    std::array<std::uint8_t, 768> palette_{};
};

} // namespace

std::unique_ptr<pc::Host> make_page() {
    return std::make_unique<Page>(page_stepping() != 0);
}

} // namespace hosts
