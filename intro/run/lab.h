// The lab: the live show paused at any presentation, stepped through the calls that make a
// frame, with kinds of pass turned off, a key pressed, the palette and the history of one
// pixel on show. It runs the show on the virtual clock and paces it itself, so every picture
// it shows as the show is the exact one; a screen (the window, the page) shows what it draws
// and hands it what the viewer does. The music, if there is any, plays while the show plays at
// its own rate, from the moment shown, and is held otherwise.
#pragma once

#include "intro/pc/follower.h"
#include "intro/pc/lab_screen.h"
#include "intro/run/run.h"
#include "intro/run/steps.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace run {

using pc::lab_panel_width;
using pc::LabCommand;
using pc::LabInput;
using pc::LabPicture;
using pc::LabScreen;

class Lab {
  public:
    // `music`: what keeps with the show, or null.
    Lab(Run& run, LabScreen& screen, long at, pc::Follower* music = nullptr);
    // Until the viewer leaves; answers as Run::play().
    int play();

    // Where the lab is: scene, frame, presentation and step.
    std::string status() const;
    // The command that opens the lab here: "velmoran --lab --at 5:40" (with --gentle), and the
    // arguments the lab is to carry on it (--remix FILE), each quoted for the shell where it
    // needs it.
    std::string command_for(long presentation, bool gentle = false) const;
    void carry(const std::vector<std::string>& arguments);

  private:
    bool again(pc::MachineOptions& options);
    void done(FrameSteps& frame);
    void begins(long number);
    // Holds at the frame shown until the viewer moves on.
    void hold();
    void pace();
    bool take(const LabInput& input); // true: the show is to move on from this frame
    void go(long presentation);
    void restart_at(long presentation);
    void draw();
    void clock(long number);
    void follow(); // the music held, or played from the moment shown
    unsigned mask_for(long number) const;
    bool changed() const { return !masks_.empty() || key_at_.has_value(); }
    long shown_number() const { return frame_ ? frame_->number : 0; }

    Run& run_;
    LabScreen& screen_;
    std::string carried_; // " --remix FILE": what the copied command carries
    pc::Follower* music_;
    bool music_plays_ = false;
    double waited_ = 0;     // the virtual clock at the last presentation
    double show_time_ = 0;  // the last presentation on the show's clock, after the first
    double shown_time_ = 0; // the one shown
    long target_;           // the presentation to arrive at
    bool playing_ = false;
    int speed_ = 6; // an index into the speeds; 6 is the show's own rate
    double next_beat_ = 0;
    bool restart_ = false; // the play under way is abandoned for a new one from the start
    bool leave_ = false;
    bool ended_ = false;             // the play under way has ended
    long last_seen_ = 0;             // the last presentation of the play under way
    std::map<long, unsigned> masks_; // from each presentation on, the passes off
    std::optional<long> key_at_;     // the PC's key, right after this presentation
    std::optional<FrameSteps> frame_;
    std::size_t step_ = 0;
    bool palette_ = false, help_ = false;
    std::pair<int, int> pointer_{-1, -1};
    bool pinned_ = false;
    std::vector<std::uint32_t> panel_;
    std::vector<std::string> lines_;
    int panel_height_ = 0;
};

} // namespace run
