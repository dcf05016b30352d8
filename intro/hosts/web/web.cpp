// The page host (browser build): frames go to the page's canvas, keys, clicks and taps come from
// the page, and every wait of the show gives control back to the browser.
#include "intro/hosts/web/web.h"
#include "intro/driver/positions.h"
#include "intro/pc/follower.h"
#include "intro/pc/host.h"
#include "intro/pc/keys.h"
#include "intro/pc/lab_screen.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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
// In the lab (?lab) the page is the lab's screen: the lab draws each step through show_lab(),
// and lab_input() sleeps in short slices (the browser's turn) until the page has a command.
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
EM_JS(int, page_lab_take, (), { return Module.page.labTake(); });
EM_JS(void, page_lab_lines, (const char* text), { Module.page.labLines(UTF8ToString(text)); });
EM_JS(void, page_lab_at, (const char* place, int number), {
    Module.page.labAt(UTF8ToString(place), number);
});
// The page copies its own address at the frame shown; what it copied comes back in `out`.
EM_JS(void, page_lab_copy, (const char* text, char* out, int size), {
    stringToUTF8(Module.page.labCopy(UTF8ToString(text)), out, size);
});
EM_JS(void, page_music_pause, (), { Module.page.musicPause(); });
EM_JS(void, page_music_resume, (), { Module.page.musicResume(); });
EM_JS(void, page_music_seek, (double seconds), { Module.page.musicSeek(seconds); });
EM_JS(int, page_music_mute, (), { return Module.page.musicMute(); });
EM_JS(void, page_lab_marks, (int a, int b), { Module.page.labMarks(a, b); });
EM_JS(void, page_lab_pinned, (int x, int y), { Module.page.labPinned(x, y); });
EM_JS(void, page_lab_overlay, (const char* text), { Module.page.labOverlay(UTF8ToString(text)); });
EM_JS(void, page_lab_strips, (const std::uint8_t* rgba, int height), {
    Module.page.labStrips(HEAPU8, rgba, height);
});
// clang-format on

namespace hosts {
namespace {

// The page's codes for the lab's commands (web/page.js sends them): a command's own number,
// a pass to turn off or on, the pixel under the pointer, a click.
constexpr int lab_pass_code = 100;        // + the kind of pass, 0 to 5
constexpr int lab_pointer_code = 1000;    // + y * 320 + x
constexpr int lab_pointer_off_code = 999; // the pointer left the picture
constexpr int lab_click_code = 998;
constexpr int lab_to_code = 100000; // + the presentation to go to
constexpr int lab_slice_ms = 10;    // how long the lab sleeps between looks at the page

class Page final : public pc::Host, public pc::LabScreen {
  public:
    Page(bool stepping, bool lab) : stepping_(stepping && !lab), lab_(lab) {}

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
        if (lab_) return {}; // the lab shows the steps it draws, not the show's frames
        draw(frame);
        const int number = static_cast<int>(frame.number);
        // The show goes on once the page lets this frame through; a key pressed meanwhile
        // arrives right after it.
        if (stepping_ && page_holds(number) != 0) page_hold(number);
        return {};
    }

    pc::Input poll() override { return {lab_ ? 0 : page_keys(), false}; }

    bool real_time() const override { return !stepping_ && !lab_; }

    void idle(double seconds) override {
        if (stepping_ || lab_) return; // the virtual clock moves on its own; show() yields
        // Even a wait of 0 gives the browser its turn: a frame is drawn, input arrives.
        emscripten_sleep(static_cast<unsigned>(std::lround(std::max(seconds, 0.0) * 1000)));
    }

    pc::LabScreen* lab_screen() override { return lab_ ? this : nullptr; }

    // The frame's indices through its palette into the canvas's pixels, and to the page.
    void draw(const pc::Frame& frame) {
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
        page_frame(bytes(rgba_), indices_.data(), palette_.data(), static_cast<int>(frame.number),
                   frame.time);
    }

    static void take(int code, pc::LabInput& input) {
        if (code >= lab_to_code) {
            input.to = code - lab_to_code;
        } else if (code >= lab_pointer_code) {
            const int at = code - lab_pointer_code;
            input.pointer = {at % pc::screen_width, at / pc::screen_width};
        } else if (code == lab_pointer_off_code) {
            input.pointer = {-1, -1};
        } else if (code == lab_click_code) {
            input.clicked = true;
        } else if (code >= lab_pass_code && code < lab_pass_code + 6) {
            input.commands.push_back(pc::LabCommand::toggle_pass);
            input.passes.push_back(code - lab_pass_code);
        } else if (code <= static_cast<int>(pc::last_lab_command)) {
            input.commands.push_back(static_cast<pc::LabCommand>(code));
        }
    }

    void show_lab(const pc::LabPicture& shown) override {
        draw(shown.picture);
        std::string text;
        if (shown.lines != nullptr)
            for (const std::string& l : *shown.lines) text += l + "\n";
        page_lab_lines(text.c_str());
        page_lab_marks(static_cast<int>(shown.mark_a), static_cast<int>(shown.mark_b));
        page_lab_overlay(shown.overlay.c_str());
        page_lab_pinned(shown.pinned.first, shown.pinned.second);
        // The strips' ARGB words as the canvas's bytes R, G, B, A (the palette strip among them
        // in the DAC's colours, whatever the picture is shown in).
        strips_.clear();
        if (shown.strips != nullptr)
            for (const std::uint32_t c : *shown.strips) {
                strips_.push_back(std::uint8_t(c >> 16));
                strips_.push_back(std::uint8_t(c >> 8));
                strips_.push_back(std::uint8_t(c));
                strips_.push_back(0xFF);
            }
        page_lab_strips(strips_.data(), shown.strips == nullptr ? 0 : shown.strips_height);
    }

    pc::LabInput lab_input(double seconds) override {
        pc::LabInput input;
        const double until = pc::wall_seconds() + std::max(seconds, 0.0);
        for (;;) {
            for (int code = page_lab_take(); code >= 0; code = page_lab_take()) take(code, input);
            const double left = until - pc::wall_seconds();
            if (!input.commands.empty() || input.clicked || input.pointer || input.to || left <= 0)
                return input;
            emscripten_sleep(static_cast<unsigned>(
                std::clamp(std::lround(left * 1000), 0L, long{lab_slice_ms})));
        }
    }

    void at(long presentation) override {
        page_lab_at(intro::position_text(presentation).c_str(), static_cast<int>(presentation));
    }

    std::string copy_text(const std::string& text) override {
        std::array<char, 1024> copied{};
        page_lab_copy(text.c_str(), copied.data(), static_cast<int>(copied.size()));
        return copied.data();
    }

    bool saves_screenshots() const override { return false; } // the browser's own tools do

  private:
    static constexpr std::uint32_t opaque_black = 0xFF000000U;

    static const std::uint8_t* bytes(const std::array<std::uint32_t, pc::video_memory_size>& a) {
        return reinterpret_cast<const std::uint8_t*>(a.data());
    }

    bool stepping_;
    bool lab_;
    std::array<std::uint32_t, pc::video_memory_size> rgba_{};
    // What the frame was made of, for the page's test mode to check against the record.
    std::array<std::uint8_t, pc::video_memory_size> indices_{};
    std::array<std::uint8_t, 768> palette_{};
    std::vector<std::uint8_t> strips_; // the lab's strips, RGBA
};

// The page's music, which the lab holds and moves with the show.
class PageMusic final : public pc::Follower {
  public:
    void pause() override { page_music_pause(); }
    void resume() override { page_music_resume(); }
    void seek(double show_seconds) override { page_music_seek(show_seconds); }
    bool toggle_mute() override { return page_music_mute() != 0; }
};

// A key as the table names it ("Shift+Left"), and as the browser's KeyboardEvent.key does
// ("Shift+ArrowLeft"; letters in lower case, which the page looks them up in).
std::string with_modifiers(const pc::KeyName& k, const std::string& key) {
    return std::string(k.ctrl ? "Ctrl+" : "") + (k.shift ? "Shift+" : "") + key;
}

std::string browser_key(const std::string& key) {
    if (key == "Space") return " ";
    if (key == "Esc") return "Escape";
    if (key == "Left" || key == "Right" || key == "Up" || key == "Down") return "Arrow" + key;
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')
        return std::string(1, static_cast<char>(key[0] - 'A' + 'a'));
    return key;
}

} // namespace

std::string lab_keys_text() {
    std::string out;
    for (const pc::LabBinding& b : pc::lab_bindings(pc::Door::page)) {
        const int code = b.sends.command == pc::LabCommand::toggle_pass
                             ? lab_pass_code + b.sends.pass
                             : static_cast<int>(b.sends.command);
        out += std::to_string(code) + '\t' + with_modifiers(b.key, b.key.key) + '\t' +
               with_modifiers(b.key, browser_key(b.key.key)) + '\n';
    }
    return out;
}

std::unique_ptr<pc::Host> make_page(bool lab) {
    return std::make_unique<Page>(page_stepping() != 0, lab);
}

pc::Follower& page_music() {
    static PageMusic music;
    return music;
}

} // namespace hosts
