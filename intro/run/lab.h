// The lab: the live show paused at any presentation, stepped through the calls that make a
// frame, with kinds of pass turned off, a key pressed, the palette and the history of one
// pixel on show. It runs the show on the virtual clock and paces it itself, so every picture
// it shows as the show is the exact one; a screen (the window, the page) shows what it draws
// and hands it what the viewer does. The music, if there is any, plays while the show plays at
// its own rate, from the moment shown, and is held otherwise.
//
// It keeps the play every `keep_every` presentations along the show (run/kept.h), from the
// moment it opens and again after a change (a pass off or on, the PC's key), so that a seek
// plays a few frames from the nearest kept one; and it keeps the frame shown, so that a change
// there redraws it at the cost of one frame.
#pragma once

#include "intro/pc/follower.h"
#include "intro/pc/lab_screen.h"
#include "intro/run/kept.h"
#include "intro/run/lab_panel.h"
#include "intro/run/run.h"
#include "intro/run/steps.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace run {

using pc::lab_panel_width;
using pc::LabCommand;
using pc::LabInput;
using pc::LabPicture;
using pc::LabScreen;

class Lab {
  public:
    static constexpr long keep_every = 24;
    // Presentations before and after the one shown in a pinned pixel's strip.
    static constexpr long history_reach = 35;

    // `music`: what keeps with the show, or null.
    Lab(Run& run, LabScreen& screen, long at, pc::Follower* music = nullptr);
    // Until the viewer leaves; answers as Run::play().
    int play();

    // Where the lab is: scene, frame, presentation and step.
    std::string status() const;
    // The command that opens the lab here: "velmoran --lab --at 5:40" (with --gentle), and the
    // arguments the lab is to carry on it and on the range's (--remix FILE), each quoted for
    // the shell where it needs it.
    std::string command_for(long presentation, bool gentle = false) const;
    void carry(const std::vector<std::string>& arguments);
    // The command that writes A to B: "velmoran --at 5:40 --until 5:80 --frames DIR".
    std::string range_command(long a, long b, bool gentle = false) const;
    // The plays kept, and the memory they take.
    std::size_t kept_count() const { return kept_.size(); }
    std::size_t kept_bytes() const;

  private:
    // What the lab does; one at a time.
    enum class Mode {
        held,      // the target shown, waiting for the viewer
        seeking,   // on to the target, to show it and hold
        playing,   // every presentation from the target on shown, at the speed chosen
        building,  // on to the show's end unshown, keeping plays; then back to the target
        surveying, // on past the target unshown, noting the pinned pixel; then back
        leaving,
    };
    // A kept play and the lab's clock there.
    struct Mark {
        long number = 0;
        Kept kept;
        double show_time = 0, waited = 0;
    };
    // What the panel and the picture show besides the step.
    struct View {
        bool palette = false, help = false, details = true, difference = false, close = false;
        bool pinned = false;
        std::pair<int, int> pointer{-1, -1};
        double overlay_until = 0;
        std::string said; // what the last command did ("copied: ..."), said once
    };

    bool next_play(Run::Play& play);
    const Mark* nearest(long presentation) const;
    bool wanted(long number) const;
    void begins(long number);
    void presented(long number);
    void done(FrameSteps& frame);
    void hold();
    void pace();
    void take(const LabInput& input);
    void command(LabCommand c, long n, int pass);
    void go(long presentation);
    void drop();
    void changed_from(long presentation);
    void toggle(int kind, long n);
    void clock(long number);
    void follow();
    bool needs_survey() const;
    unsigned mask_for(long number) const;
    bool changed() const { return !masks_.empty() || key_at_.has_value(); }
    long shown_number() const { return frame_ ? frame_->number : 0; }
    long last_known() const;
    bool gentle() const { return frame_ && frame_->gentle; }
    void draw();
    void describe(const pc::Palette& colours);

    Run& run_;
    LabScreen& screen_;
    std::string carried_; // " --remix FILE": what the copied command carries
    pc::Follower* music_;
    Mode mode_ = Mode::seeking;
    long target_; // the presentation to arrive at (playing: the first to show)
    bool in_play_ = false;
    int plays_ = 0;
    std::map<long, Mark> kept_; // by presentation: the play at its frame's start
    std::optional<std::pair<long, Mark>> at_shown_; // the same at the frame shown
    bool built_ = false;      // kept_ holds the changed show's plays to its end
    std::optional<long> end_; // the last presentation of the show as changed, once known
    long last_seen_ = 0;      // the last presentation of the play under way
    bool music_plays_ = false;
    bool muted_ = false;
    double waited_ = 0;     // the virtual clock at the last presentation
    double show_time_ = 0;  // the last presentation on the show's clock, after the first
    double shown_time_ = 0; // the one shown
    int speed_ = 6;         // an index into the speeds; 6 is the show's own rate
    double next_beat_ = 0;
    std::map<long, unsigned> masks_; // from each presentation on, the passes off
    std::optional<long> key_at_;     // the PC's key, right after this presentation
    long mark_a_ = 0, mark_b_ = 0;   // A and B (l); 0: not set
    std::map<long, int> history_;    // the pinned pixel's index after each presentation
    long survey_until_ = 0;
    std::optional<FrameSteps> frame_;
    std::size_t step_ = 0;
    std::optional<std::size_t> keep_step_; // the step to show when the frame comes again
    View view_;
    LabPanel panel_;
    std::vector<std::uint8_t> view_pixels_; // the difference view's indices
};

} // namespace run
