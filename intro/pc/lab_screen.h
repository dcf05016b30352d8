// What a host shows of the lab, and what it hears for it: a viewer's commands, where the
// pointer is on the picture, and the picture with a panel of text under it. The lab itself
// (intro/run/lab.h) is the same on every screen.
#pragma once

#include "intro/pc/host.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pc {

// What the viewer asks of the lab, on whichever screen: the keys of the lab's help.
enum class LabCommand {
    play,           // Space: play or pause
    next,           // Right
    previous,       // Left
    second_on,      // Shift+Right: 70 presentations on
    second_back,    // Shift+Left
    next_scene,     // PageDown: the next scene's first frame
    previous_scene, // PageUp
    first,          // Home
    last,           // End
    next_step,      // Down: the next step inside the frame
    previous_step,  // Up
    toggle_pass,    // 1 to 6: one kind of pass off or on
    key,            // K: the PC's key pressed after this presentation
    slower,         // [
    faster,         // ]
    palette,        // P: the palette strip
    help,           // H or ?
    copy,           // C: the command that opens this place, copied
    leave,          // Esc or q, closing the screen
    details,        // i: the panel's details shown or hidden
    position,       // o: the position over the picture for a moment
    mute,           // M: the music muted or heard
    mark,           // l: A, then B, then neither (A-B played again and again)
    difference,     // d: what the step changed, in the picture's place
    close_look,     // z: the picture around the pointer, magnified, in the panel
    pixel_left,     // Ctrl+Left: the pinned pixel one to the left
    pixel_right,    // Ctrl+Right
    pixel_up,       // Ctrl+Up
    pixel_down,     // Ctrl+Down
};
// The last of them, for a screen that takes them by number (the page).
inline constexpr LabCommand last_lab_command = LabCommand::pixel_down;

struct LabInput {
    std::vector<LabCommand> commands;
    std::vector<int> passes; // for each toggle_pass in commands, in order: its kind, 0 to 5
    // The picture's pixel under the pointer when it moved, (-1, -1) off the picture.
    std::optional<std::pair<int, int>> pointer;
    bool clicked = false;   // pins the pixel under the pointer, or unpins it
    std::optional<long> to; // a presentation to go to (the page's timeline)
};

// The panel the lab draws under the picture: lab_panel_width pixels across, 8x8 characters.
inline constexpr int lab_panel_width = 640;

struct LabPicture {
    // The step shown: 320x200 indices and the palette; or, where `exact` is false, a view made
    // from it (what the step changed), which the panel says is not the show.
    pc::Frame picture;
    const std::vector<std::uint32_t>* panel = nullptr; // lab_panel_width x panel_height, ARGB
    int panel_height = 0;
    const std::vector<std::string>* lines = nullptr; // the panel's text, a line each
    bool exact = true;
    std::string overlay; // said over the picture for a moment (o), not part of it
    // The pinned pixel, which the screen marks around (never on it); (-1, -1): none.
    std::pair<int, int> pinned{-1, -1};
    // The panel's strips alone (the palette, a pixel across frames, the close look), for a
    // screen that writes the text itself: lab_panel_width x strips_height, ARGB.
    const std::vector<std::uint32_t>* strips = nullptr;
    int strips_height = 0;
    // The marks of A and B (l), 0 when not set, for a screen that saves that range.
    long mark_a = 0, mark_b = 0;
    // The DAC's colours, for a palette strip of the screen's own: the picture's are softened
    // when the show is watched gently.
    const pc::Palette* dac = nullptr;
};

// Where the lab is shown.
class LabScreen {
  public:
    virtual ~LabScreen() = default;
    // The picture exactly as the step left it, and under it (never over it) the panel.
    virtual void show_lab(const LabPicture& shown) = 0;
    // What the viewer did, waiting up to `seconds` for the first of it.
    virtual LabInput lab_input(double seconds) = 0;
    // The text onto the clipboard, if the screen has one; answers what it copied ("": nothing),
    // which may be its own form of the place (the page's address).
    virtual std::string copy_text(const std::string& /*text*/) { return ""; }
    // Whether F12 saves a screenshot there, as the lab's keys then say.
    virtual bool saves_screenshots() const { return true; }
    // The place shown, for a screen that keeps it in its address.
    virtual void at(long /*presentation*/) {}
};

} // namespace pc
