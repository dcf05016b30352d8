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
    leave,          // Esc, closing the screen
};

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
    pc::Frame picture;                       // the step shown: 320x200 indices and the palette
    const std::vector<std::uint32_t>* panel; // lab_panel_width x panel_height, ARGB
    int panel_height = 0;
    const std::vector<std::string>* lines; // the panel's text, a line each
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
    // The text onto the clipboard, if the screen has one.
    virtual void copy_text(const std::string& /*text*/) {}
    // Whether F12 saves a screenshot there, as the lab's keys then say.
    virtual bool saves_screenshots() const { return true; }
    // The place shown, for a screen that keeps it in its address.
    virtual void at(long /*presentation*/) {}
};

} // namespace pc
