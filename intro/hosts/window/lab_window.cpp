// The lab in the window: its picture and panel drawn, fitted, and what the viewer does.
#include "intro/hosts/window/lab_window.h"

#include "intro/hosts/window/window_host.h"
#include "intro/pc/font_rom.h"
#include "intro/pc/keys.h"
#include "intro/pc/message.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace hosts {

namespace {

// A key as SDL gives it, with Shift and Ctrl held or not.
struct WindowKey {
    SDL_Keycode sym;
    bool shift, ctrl;
    // std::map needs this order; the members compare in turn, sym first, so a key held with Shift
    // is an entry apart from the plain one.
    auto operator<=>(const WindowKey&) const = default;
};

// The lab's keys in the window, from the table of keys.
const std::map<WindowKey, pc::LabKey>& window_lab_keys() {
    // Built on the first call and kept for the run.
    static const std::map<WindowKey, pc::LabKey> keys = [] {
        std::map<WindowKey, pc::LabKey> out;
        // emplace leaves an entry already there, so when two bindings come to the same key the
        // earlier one in the table wins.
        for (const pc::LabBinding& b : pc::lab_bindings(pc::Door::window))
            out.emplace(WindowKey{sdl_key(b.key.key), b.key.shift, b.key.ctrl}, b.sends);
        return out;
    }();
    return keys;
}

} // namespace

SDL_Keycode sdl_key(const std::string& name) {
    // SDL knows this key only as "Escape". A name SDL does not know gives SDLK_UNKNOWN.
    return SDL_GetKeyFromName(name == "Esc" ? "Escape" : name.c_str());
}

bool lab_command(const SDL_Keysym& key, pc::LabInput& input) {
    const bool shift = (key.mod & KMOD_SHIFT) != 0;
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const SDL_Keycode sym = key.sym == SDLK_SLASH && shift ? SDLK_QUESTION : key.sym; // US layout
    // The key as held where the table has it so, else without Shift, then without Ctrl.
    const auto& keys = window_lab_keys();
    // The first match wins. With Ctrl+Shift+Left held, a binding of Ctrl+Left is tried before one
    // of Shift+Left, and plain Left comes last.
    for (const WindowKey k : {WindowKey{sym, shift, ctrl}, WindowKey{sym, false, ctrl},
                              WindowKey{sym, shift, false}, WindowKey{sym, false, false}}) {
        const auto found = keys.find(k);
        if (found == keys.end()) continue;
        input.commands.push_back(found->second.command);
        // Only toggle_pass adds a pass, so the nth pass belongs to the nth toggle_pass among the
        // commands.
        if (found->second.command == pc::LabCommand::toggle_pass)
            input.passes.push_back(found->second.pass);
        return true;
    }
    return false;
}

namespace {

// `text` in the ROM font over the top left of a 320x200 screen of colours, white on a dark band.
void draw_overlay(std::uint32_t* argb, const std::string& text) {
    constexpr int glyph = 8, margin = 4;
    // At most 320 / 8 - 1 = 39 characters: with the two margins the band is then 39 * 8 + 8 = 320
    // pixels, the full width. Longer text is cut off there, which keeps the writes inside the row.
    const int across = std::min(int(text.size()), pc::screen_width / glyph - 1);
    for (int y = 0; y < glyph + 2 * margin; ++y)
        for (int x = 0; x < across * glyph + 2 * margin; ++x)
            argb[std::size_t(y) * pc::screen_width + std::size_t(x)] = 0xFF000000U;
    for (int i = 0; i < across; ++i) {
        const int code = static_cast<unsigned char>(text[std::size_t(i)]);
        // A character the font lacks leaves its cell dark but still takes up its place.
        if (code < pc::font_first_code || code > pc::font_last_code) continue;
        // A glyph is eight bytes, one a row from the top, with the highest bit at the left.
        const std::size_t at = std::size_t(code - pc::font_first_code) * glyph;
        for (int row = 0; row < glyph; ++row)
            for (int col = 0; col < glyph; ++col)
                if ((pc::font_rom[at + std::size_t(row)] & (0x80U >> col)) != 0)
                    argb[std::size_t(margin + row) * pc::screen_width +
                         std::size_t(margin + i * glyph + col)] = 0xFFFFFFFFU;
    }
}

// A ring of white and black one pixel out from (x, y), the pixel itself as the step left it.
void mark_pixel(std::uint32_t* argb, int x, int y) {
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            // The distance counted in squares: 0 is the pixel itself, 1 the black ring, 2 the
            // white one. Near an edge of the screen the rings are clipped.
            const int ring = std::max(std::abs(dx), std::abs(dy));
            const int px = x + dx, py = y + dy;
            if (ring == 0 || px < 0 || py < 0 || px >= pc::screen_width || py >= pc::screen_height)
                continue;
            argb[std::size_t(py) * pc::screen_width + std::size_t(px)] =
                ring == 1 ? 0xFF000000U : 0xFFFFFFFFU;
        }
}

} // namespace

void LabWindow::show_lab(const pc::LabPicture& shown) {
    if (window_.sdl_window() == nullptr) return;
    // What is shown is kept in members, so that show_again can draw it anew after a scroll or an
    // exposure without the caller.
    shown_.take(shown.picture);
    overlay_ = shown.overlay;
    pinned_ = shown.pinned;
    // Compared before panel_height_ takes the new value below.
    if (shown.panel_height != panel_height_) window_.renderer().redraw_all(); // the picture moves
    panel_ = *shown.panel;
    panel_height_ = shown.panel_height;
    show_again();
}

void LabWindow::show_again() {
    if (window_.sdl_window() == nullptr || panel_height_ <= 0) return;
    const auto [w, h] = window_.renderer().output_size();
    layout_ = lab_layout(w, h, pc::lab_panel_width, panel_height_, scroll_, window_.settings());
    // The layout has the last word on where the panel starts, so the next scroll counts from the
    // row really shown.
    scroll_ = layout_.panel_from;
    window_.report(w, h, layout_.picture);
    window_.report_panel(layout_, panel_height_);
    // The colours are written afresh from shown_ at each draw, so an earlier ring or overlay does
    // not linger. The overlay goes on last and covers a ring beneath it.
    to_argb(shown_.pixels().data(), std::min(argb_.size(), shown_.pixels().size()),
            shown_.palette(), argb_.data());
    if (pinned_.first >= 0) mark_pixel(argb_.data(), pinned_.first, pinned_.second);
    if (!overlay_.empty()) draw_overlay(argb_.data(), overlay_);
    const PanelView panel{
        &panel_,      pc::lab_panel_width, panel_height_, layout_.panel_from, layout_.panel_rows,
        layout_.panel};
    window_.renderer().draw(argb_.data(), pc::screen_width, pc::screen_height, layout_.picture,
                            &panel);
}

void LabWindow::scroll(int rows) {
    const int before = scroll_;
    // The last start that still fills the view: a panel of 600 rows with 400 in view stops at 200.
    // The inner max keeps the upper bound from falling below 0 when the whole panel fits, which
    // std::clamp does not allow.
    scroll_ = std::clamp(scroll_ + rows, 0, std::max(0, panel_height_ - layout_.panel_rows));
    if (scroll_ != before) show_again();
}

pc::LabInput LabWindow::lab_input(double seconds) {
    pc::LabInput input;
    SDL_Event event;
    const int wait_ms = static_cast<int>(std::clamp(seconds, 0.0, 1.0) * 1000);
    // Waits, a second at most, for the first event only; the loop then empties the queue without
    // waiting. On a timeout the input goes back empty.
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
            // The window's own keys are tested before the table, so a lab binding on F or S would
            // not be reached from here.
            if (is_interrupt(event.key.keysym)) {
                input.commands.push_back(pc::LabCommand::leave);
            } else if (is_fullscreen_toggle(event.key.keysym) || event.key.keysym.sym == SDLK_f) {
                // A held key must not flip the window back and forth.
                if (event.key.repeat == 0) window_.toggle_fullscreen();
                redraw = true;
            } else if (is_screenshot_key(event.key.keysym) || event.key.keysym.sym == SDLK_s) {
                // The screenshot gets the picture's own frame, not argb_, so it is handed neither
                // ring nor overlay.
                if (event.key.repeat == 0)
                    window_.screenshots().take(shown_.frame(),
                                               (event.key.keysym.mod & KMOD_SHIFT) != 0);
            } else {
                lab_command(event.key.keysym, input); // held keys repeat: a step a repeat
            }
            break;
        case SDL_MOUSEMOTION:
            // Later motions overwrite earlier ones, so a burst of them leaves just the last
            // position.
            input.pointer = picture_pixel(event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
            input.pointer = picture_pixel(event.button.x, event.button.y);
            input.clicked = true;
            break;
        case SDL_MOUSEWHEEL:
            // SDL counts a turn away from the user as positive, which here means up, towards row
            // 0.
            scroll(-event.wheel.y * 20); // two of the panel's lines a notch
            break;
        default:
            break;
        }
    }
    // Once after the queue is empty, however many events asked for it, since a resize can bring a
    // long run of them.
    if (redraw) {
        window_.renderer().redraw_all();
        show_again();
    }
    return input;
}

std::string LabWindow::copy_text(const std::string& text) {
    // The empty string tells the caller that nothing was copied.
    if (SDL_SetClipboardText(text.c_str()) != 0) return "";
    pc::report("copied: " + text);
    return text;
}

// The picture's pixel at a point of the window, (-1, -1) off the picture.
std::pair<int, int> LabWindow::picture_pixel(int x, int y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.sdl_window(), &w, &h);
    const auto [out_w, out_h] = window_.renderer().output_size();
    const Rect& picture = layout_.picture;
    // These are divisors below, and the picture has no size until a layout has been made.
    if (w <= 0 || h <= 0 || picture.w <= 0 || picture.h <= 0) return {-1, -1};
    // The mouse comes in window units, the layout is in output pixels, and on a high-density
    // display they differ: in a window 960 wide with an output of 1920, x = 100 becomes 200.
    const long ox = long(x) * out_w / w;
    const long oy = long(y) * out_h / h;
    const long px = (ox - picture.x) * pc::screen_width / picture.w;
    const long py = (oy - picture.y) * pc::screen_height / picture.h;
    // The left and top edges are tested on ox and oy, because division rounds towards zero: one
    // pixel left of a picture 1280 wide, -1 * 320 / 1280 gives 0 and would pass for column 0.
    const bool inside =
        ox >= picture.x && oy >= picture.y && px < pc::screen_width && py < pc::screen_height;
    return inside ? std::pair<int, int>(int(px), int(py)) : std::pair<int, int>(-1, -1);
}

} // namespace hosts
