// The lab's moves through the show, its kept plays, its pacing, and what its panel says.
#include "intro/run/lab.h"

#include "intro/driver/passes.h"
#include "intro/driver/scenes.h"
#include "intro/pc/machine.h"
#include "intro/pc/message.h"
#include "intro/pc/process.h"
#include "intro/run/difference.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

namespace run {
namespace {

// Presentations a second, slowest first; the show's own rate is 1x.
constexpr std::array<double, 9> speeds = {1.0,
                                          2.0,
                                          5.0,
                                          10.0,
                                          pc::refresh_hz / 4,
                                          pc::refresh_hz / 2,
                                          pc::refresh_hz,
                                          pc::refresh_hz * 2,
                                          pc::refresh_hz * 4};
constexpr long one_second = 70;
constexpr double overlay_seconds = 2.0;
// The close look: this many of the picture's pixels across and down around the pointer.
constexpr int close_across = 64, close_down = 12;

constexpr const char* help_lines[] = {
    "Space play / pause    [ ] slower / faster    l A, B, neither (A-B again and again)",
    "Right Left or . , the next / previous presentation (Shift+Right Left: a second)",
    "PgDn PgUp the next / previous scene's first frame    Home End first / last",
    "Down Up the next / previous step inside the frame",
    "1 to 6 smooth3_bright smooth3_pair smooth5_rise darken blur reveal_step off and on,",
    "  from the frame shown (all on again: the exact show)",
    "K the PC's key, pressed after this presentation    M the music muted or heard",
    "P the palette and how many pixels hold each index    d what this step changed",
    "z a close look around the pointer    i details    o the position over the picture",
    "C copy the command for this place    H these keys",
};
constexpr const char* screen_keys =
    "f full screen    s or F12 screenshot (Shift: the exact 320x200 step)    q or Esc leave";
constexpr const char* screen_keys_without_screenshots = "f full screen    q or Esc leave";
constexpr const char* mouse_line = "mouse: a pixel's values and history; a click pins it, "
                                   "Ctrl+arrows move it one pixel; the wheel scrolls this panel";

// Takes the first scene starting after n, which relies on scenes_shown being in rising order. From
// the last scene on there is none, and the end of the full run stands in.
long next_scene_start(long n) {
    for (const intro::Shown& s : intro::scenes_shown)
        if (s.first > n) return s.first;
    return intro::full_run_shown;
}

// The comparison is strict: from the middle of a scene this gives that scene's own start, and from
// its first frame the start of the scene before. Ahead of every scene it gives 1.
long previous_scene_start(long n) {
    long start = 1;
    for (const intro::Shown& s : intro::scenes_shown)
        if (s.first < n) start = s.first;
    return start;
}

std::string rgb(int r, int g, int b) {
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

std::string megabytes(std::size_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
    return text;
}

} // namespace

Lab::Lab(Run& run, LabScreen& screen, long at, pc::Follower* music)
    : run_(run), screen_(screen), music_(music), target_(at) {}

std::string Lab::command_for(long presentation, bool gentle) const {
    return std::string(pc::program_name) + " --lab " + (gentle ? "--gentle " : "") + "--at " +
           intro::position_text(presentation) + carried_;
}

// An argument made only of the listed characters goes in as it is; the rest, an empty one
// included, is put in single quotes for a shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
void Lab::carry(const std::vector<std::string>& arguments) {
    for (const std::string& a : arguments) {
        const bool plain =
            !a.empty() && a.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789_./:=+-") == std::string::npos;
        std::string quoted = "'";
        for (const char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        carried_ += " " + (plain ? a : quoted + "'");
    }
}

std::string Lab::range_command(long a, long b, bool gentle) const {
    return std::string(pc::program_name) + (gentle ? " --gentle" : "") + " --at " +
           intro::position_text(a) + " --until " + intro::position_text(b) + carried_ +
           " --frames DIR";
}

// The play kept for the frame on show is counted beside those in kept_, even when both hold the
// same presentation, since each is a copy of its own.
std::size_t Lab::kept_bytes() const {
    std::size_t bytes = 0;
    for (const auto& [n, mark] : kept_) bytes += mark.kept.bytes();
    if (at_shown_) bytes += at_shown_->second.kept.bytes();
    return bytes;
}

// Everything runs inside replay: each play calls begins, presented and done as it goes, and
// waiting for the viewer happens within those calls or in next_play. A move the play under way
// cannot make stops it, and next_play then picks where the following one starts.
int Lab::play() {
    StepKeeper keeper([this](long n) { return wanted(n); },
                      [this](FrameSteps& frame) { done(frame); }, [this](long n) { begins(n); });
    run_.on_presented([this, &keeper](long n) {
        // The lab's clock moves before the keeper hears of the presentation, so show_time_ is
        // already up to date if the keeper then hands over a frame.
        presented(n);
        keeper.presented(n);
    });
    if (music_ != nullptr) music_->pause(); // the lab opens held
    const int status = run_.replay([&](Run::Play& play) {
        keeper.finish();
        return next_play(play);
    });
    // The callback holds a reference to the local keeper, so it must not outlive this call.
    run_.on_presented({});
    return status;
}

// Between two plays: what the last one came to, and where the next begins.
bool Lab::next_play(Run::Play& play) {
    // A play the lab drops stops with Stop::closed, so only one that came to its own end counts
    // here. On the first call in_play_ is not yet set by a play.
    const bool ran_out = in_play_ && run_.machine().stopped() == pc::Stop::none;
    in_play_ = false;
    if (pc::waiting_stop_signal() != 0) mode_ = Mode::leaving;
    if (ran_out && mode_ != Mode::leaving) {
        // The end of the show, or where a key cut it; every play on the way there is kept.
        end_ = last_seen_;
        built_ = true;
        // A target past the real end is pulled back to it. If that frame is already on show the
        // lab holds there; otherwise it is sought.
        target_ = std::min(target_, last_seen_);
        if (mode_ == Mode::playing && mark_b_ > 0) {
            target_ = mark_a_; // A-B again
        } else if (shown_number() == target_) {
            // Blocks here between two plays, with in_play_ false: drop then does nothing, and the
            // mode and target the viewer leaves behind are used just below.
            hold(); // at the end: held until the viewer moves
        } else if (mode_ != Mode::playing) {
            mode_ = Mode::seeking;
        }
    }
    if (mode_ == Mode::leaving) return false;
    // A survey needs the pinned pixel's values from before the target too, so it starts
    // history_reach earlier, though not before 1.
    const long from = mode_ == Mode::surveying ? std::max(1L, target_ - history_reach) : target_;
    const Mark* mark = nearest(from);
    play.from = mark != nullptr ? &mark->kept : nullptr;
    play.options.fps = 0; // the lab paces the show itself, on the virtual clock
    play.options.shown_from = 1;
    play.options.shown_until = 0;
    play.options.key_after = key_at_;
    // The clock's state comes back with the kept play, so times read as if the show had been
    // played through from its start. Without a mark the play starts at the beginning and all three
    // are zero.
    show_time_ = mark != nullptr ? mark->show_time : 0;
    waited_ = mark != nullptr ? mark->waited : 0;
    last_seen_ = mark != nullptr ? mark->kept.machine.presentations : 0;
    in_play_ = true;
    ++plays_;
    follow();
    return true;
}

// The latest kept play at or before the presentation, or null when there is none. With plays kept
// at 1 and 61, asking for 90 gives 61; one kept for the shown frame at 85 would win over it. The
// pointer is into kept_ or at_shown_, so it lasts only until that entry is erased or replaced.
const Lab::Mark* Lab::nearest(long presentation) const {
    const Mark* best = nullptr;
    auto after = kept_.upper_bound(presentation);
    if (after != kept_.begin()) best = &std::prev(after)->second;
    if (at_shown_ && at_shown_->first <= presentation &&
        (best == nullptr || at_shown_->first > best->number))
        best = &at_shown_->second;
    return best;
}

// While playing, each presentation from the target on is shown; a seek shows its target alone.
// Building and surveying show none, so they run through without a picture.
bool Lab::wanted(long number) const {
    if (mode_ == Mode::playing) return number >= target_;
    return mode_ == Mode::seeking && number == target_;
}

// Plays are kept at 1, 1 + keep_every, 1 + 2 * keep_every and so on, once each. The one for a
// wanted frame is replaced every time, which lets a change made at that frame replay it from its
// own start.
void Lab::begins(long number) {
    if ((number - 1) % keep_every == 0 && !kept_.contains(number))
        kept_.emplace(number, Mark{number, keep(run_.machine()), show_time_, waited_});
    if (wanted(number))
        at_shown_.emplace(number, Mark{number, keep(run_.machine()), show_time_, waited_});
    // Set anew for each frame, so a play that goes on past a change takes it up at the right
    // presentation.
    intro::passes_off = mask_for(number);
}

void Lab::presented(long number) {
    last_seen_ = number;
    clock(number);
    if (view_.pinned) {
        const auto [x, y] = view_.pointer;
        // Read at the moment of presentation, since steps that run after p may still alter the
        // pixel. Rows follow one another: at a width of 320, pixel 10,2 is at 2 * 320 + 10 = 650.
        history_[number] =
            run_.machine().vga().memory_view()[std::size_t(y) * pc::screen_width + std::size_t(x)];
    }
    // The strip is complete; a new play goes back to the target, whose done() then finds no gap
    // left and holds.
    if (mode_ == Mode::surveying && number >= survey_until_) {
        mode_ = Mode::seeking;
        drop();
    }
}

// masks_ holds whole masks by the presentation they start at, and the last one at or before number
// is in force. With 1 from 100 and 3 from 200, frame 150 gets 1, frame 200 gets 3 and frame 99
// gets 0.
unsigned Lab::mask_for(long number) const {
    auto after = masks_.upper_bound(number);
    return after == masks_.begin() ? 0 : std::prev(after)->second;
}

long Lab::last_known() const {
    return end_ ? *end_ : intro::full_run_shown;
}

// Called with a frame that wanted() asked for. It picks the step to show, then either paces on,
// goes on to build the kept plays, or holds. Returning lets the play under way run on, unless it
// was dropped.
void Lab::done(FrameSteps& frame) {
    frame_ = std::move(frame);
    shown_time_ = show_time_; // a frame's steps are done before the next one is presented
    // The last step named p is chosen, or the frame's last step if there is none. A toggle may
    // have asked to stay on its own step, which is honoured once and only if the frame still has
    // that many.
    step_ = frame_->steps.size() - 1;
    for (std::size_t i = 0; i < frame_->steps.size(); ++i)
        if (frame_->steps[i].name == "p") step_ = i;
    if (keep_step_ && *keep_step_ < frame_->steps.size()) step_ = *keep_step_;
    keep_step_.reset();
    const long n = frame_->number;
    screen_.at(n);
    if (mode_ == Mode::playing) {
        // The target keeps up with the frame shown, so pace can tell a move by the viewer from
        // plain playing.
        target_ = n;
        draw();
        if (music_plays_) music_->seek(shown_time_);
        if (mark_b_ > 0 && n >= mark_b_) { // A-B: from A again
            target_ = mark_a_;
            drop();
            return;
        }
        pace();
        // Still playing, seeking or leaving: the play or next_play carries on. Only a pause made
        // during the wait falls through to hold.
        if (mode_ != Mode::held) return;
    } else if (!built_) {
        // Shown at once; then on to the end, keeping the plays, before the viewer moves on.
        draw();
        mode_ = Mode::building;
        return;
    }
    hold();
}

// Beats are counted from the previous beat, not from now, so drawing time does not add up. At one
// a second with the last beat at 10.0, arriving at 10.4 waits until 11.0; arriving at 12.5 moves
// the beat to 12.5 and goes on at once, without a rush to catch up. A new speed counts from the
// next frame.
void Lab::pace() {
    const double period = 1.0 / speeds[std::size_t(speed_)];
    const double now = pc::wall_seconds();
    next_beat_ = next_beat_ + period < now ? now : next_beat_ + period;
    const long n = shown_number();
    for (;;) {
        const double left = next_beat_ - pc::wall_seconds();
        if (left <= 0) return;
        take(screen_.lab_input(left));
        if (mode_ != Mode::playing || target_ != n) return;
    }
}

// True while the strip around the frame on show has a gap. Its bounds must match those next_play
// and hold give the survey: were they wider, the survey would leave gaps and hold would start
// another without end. Before the plays are built the end is not known, so it waits.
bool Lab::needs_survey() const {
    if (!view_.pinned || !frame_ || !built_) return false;
    const long n = frame_->number;
    for (long m = std::max(1L, n - history_reach); m <= std::min(n + history_reach, last_known());
         ++m)
        if (!history_.contains(m)) return true;
    return false;
}

// Waits for input until something changes the mode. It is called from done, inside a play, and
// from next_play, between two; in both cases returning is what sets the new mode to work.
void Lab::hold() {
    mode_ = Mode::held;
    target_ = shown_number();
    follow();
    draw();
    while (mode_ == Mode::held) {
        // Looked at on each turn, because pinning a pixel or moving the pinned one empties
        // history_ and so asks for a new survey.
        if (needs_survey()) {
            // The pinned pixel's strip: the presentations around this one played unshown.
            mode_ = Mode::surveying;
            survey_until_ = std::min(shown_number() + history_reach, last_known());
            drop();
            return;
        }
        // The short wait lets the position text be taken off soon after its time, even when no key
        // is pressed.
        take(screen_.lab_input(0.25));
        if (view_.overlay_until > 0 && pc::wall_seconds() > view_.overlay_until) {
            view_.overlay_until = 0;
            if (mode_ == Mode::held) draw();
        }
    }
}

// Moves the target, held within 1 and the last known presentation; the inner max keeps clamp's
// bounds in order. Going where the lab already is only holds.
void Lab::go(long presentation) {
    const long n = shown_number();
    const long m = std::clamp(presentation, 1L, std::max(last_known(), 1L));
    target_ = m;
    if (m == n && frame_) {
        mode_ = Mode::held;
        return;
    }
    mode_ = Mode::seeking;
    // On with the play under way when no kept play is nearer the target.
    if (in_play_ && frame_ && m > n) {
        // Shown 100, target 130: with the nearest kept play at 61 the present play is already
        // further on and simply continues; with one at 121 it is quicker to drop it and start
        // there.
        const Mark* mark = nearest(m);
        if (mark == nullptr || mark->number <= n) return;
    }
    drop();
}

// The play under way is let go: the next begins at the kept play nearest the target.
void Lab::drop() {
    // The reason given matters: next_play takes Stop::none for the end of the show.
    if (in_play_) pc::current().stop(pc::Stop::closed);
}

// What the show does from `presentation` on has changed: the plays kept after it are not
// its plays any more, and are kept anew.
void Lab::changed_from(long presentation) {
    // A play kept at the presentation itself stays, as it was kept at that frame's start, before
    // the change acts. The end is forgotten too, since a key can move it, and clearing built_
    // makes done run the changed show to its end again.
    kept_.erase(kept_.upper_bound(presentation), kept_.end());
    if (at_shown_ && at_shown_->first > presentation) at_shown_.reset();
    built_ = false;
    end_.reset();
    history_.clear();
}

void Lab::toggle(int kind, long n) {
    if (kind < 0 || kind >= intro::pass_kinds) return;
    // Flips one bit of the mask in force at n: with bit 0 off already, toggling kind 2 turns 1
    // into 5. Changes noted at n or later are erased, so the new mask holds to the end.
    const unsigned mask = mask_for(n) ^ (1U << unsigned(kind));
    masks_.erase(masks_.lower_bound(n), masks_.end());
    long from = n;
    if (mask == 0 && !key_at_) {
        // All on again: the exact show, from its start to here.
        if (!masks_.empty()) from = std::min(from, masks_.begin()->first);
        masks_.clear();
    } else {
        masks_[n] = mask;
    }
    changed_from(from);
    // Where the pass runs after p, the picture presented stays; its steps show the change.
    bool after_p = false, seen_p = false;
    if (frame_)
        for (const Step& s : frame_->steps) {
            seen_p = seen_p || s.name == "p";
            // Matched by how the step's name begins, so a name with more after the pass's own
            // still counts.
            after_p = after_p || (seen_p && s.name.starts_with(intro::pass_names[kind]));
        }
    view_.said = std::string(intro::pass_names[kind]) +
                 ((mask >> unsigned(kind)) & 1U ? " off" : " on") + " from " + std::to_string(n) +
                 (after_p ? ": here it runs after p, so the picture presented stays; Down shows "
                            "its step, Right the next frames"
                          : "");
    // The step being looked at is kept through the replay, so the same step can be compared before
    // and after.
    keep_step_ = step_;
    // The frame shown again as the changed show has it, from its own start.
    target_ = n;
    mode_ = Mode::seeking;
    drop();
}

void Lab::take(const LabInput& input) {
    // A stop signal (Ctrl-C in the terminal): the machine takes it at its next look, and the
    // run ends as a stopped show does.
    if (pc::waiting_stop_signal() != 0) {
        mode_ = Mode::leaving;
        return;
    }
    bool redraw = false;
    if (input.pointer && !view_.pinned) {
        view_.pointer = *input.pointer;
        redraw = true;
    }
    if (input.clicked) {
        // A click pins only where the pointer is on the picture, and a second click lets go.
        // Either way the old values belong to no pinned pixel any more.
        view_.pinned = !view_.pinned && view_.pointer.first >= 0;
        history_.clear();
        redraw = true;
    }
    if (!input.commands.empty() || input.to) view_.said.clear();
    if (input.to) {
        go(*input.to);
        redraw = true;
    }
    // Read once, after any jump: all commands in this input count from the same presentation.
    const long n = shown_number();
    std::size_t pass = 0;
    for (const LabCommand c : input.commands) {
        redraw = true;
        int kind = -1;
        // Each toggle takes the next entry of passes, in order. With none left it stays -1, which
        // toggle ignores.
        if (c == LabCommand::toggle_pass && pass < input.passes.size()) kind = input.passes[pass++];
        command(c, n, kind);
    }
    follow();
    // In the other modes the next frame handed to done is drawn with the new settings.
    if (redraw && mode_ == Mode::held) draw();
}

void Lab::command(LabCommand c, long n, int kind) {
    auto move_pixel = [this](int dx, int dy) {
        auto& [x, y] = view_.pointer;
        if (x < 0) return;
        x = std::clamp(x + dx, 0, pc::screen_width - 1);
        y = std::clamp(y + dy, 0, pc::screen_height - 1);
        // With the pixel pinned, the emptied history makes hold survey the new place.
        history_.clear();
    };
    switch (c) {
    case LabCommand::play:
        if (mode_ == Mode::playing) {
            // pace sees the changed mode and returns, and done then goes into hold.
            mode_ = Mode::held;
            target_ = n;
            break;
        }
        // B itself counts as outside, as reaching it is what sends the loop back to A.
        if (mark_b_ > 0 && (n < mark_a_ || n >= mark_b_)) {
            go(mark_a_); // within A-B
        } else if (end_ && n >= *end_) {
            go(1); // at the end: from the start again
        } else {
            target_ = n + 1;
        }
        // Set after go, which leaves the mode at seeking or held. The target go chose stays, and
        // playing shows frames from there on.
        mode_ = Mode::playing;
        next_beat_ = pc::wall_seconds();
        break;
    case LabCommand::next:
        go(n + 1);
        break;
    case LabCommand::previous:
        go(n - 1);
        break;
    case LabCommand::second_on:
        go(n + one_second);
        break;
    case LabCommand::second_back:
        go(n - one_second);
        break;
    case LabCommand::next_scene:
        go(next_scene_start(n));
        break;
    case LabCommand::previous_scene:
        go(previous_scene_start(n));
        break;
    case LabCommand::first:
        go(1);
        break;
    case LabCommand::last:
        go(intro::full_run_shown);
        break;
    case LabCommand::next_step:
        // All steps of the frame are at hand, so moving among them needs no replay, only a new
        // drawing.
        if (frame_ && step_ + 1 < frame_->steps.size()) ++step_;
        break;
    case LabCommand::previous_step:
        if (step_ > 0) --step_;
        break;
    case LabCommand::toggle_pass:
        toggle(kind, n);
        break;
    case LabCommand::key:
        // Only the earliest press counts: with the key at 500, pressing at 300 moves it there, and
        // pressing at 600 does nothing.
        if (!key_at_ || *key_at_ > n) {
            key_at_ = n;
            changed_from(n);
            target_ = n;
            mode_ = Mode::seeking;
            drop();
        }
        break;
    case LabCommand::slower:
        speed_ = std::max(speed_ - 1, 0);
        break;
    case LabCommand::faster:
        speed_ = std::min(speed_ + 1, int(speeds.size()) - 1);
        break;
    case LabCommand::palette:
        view_.palette = !view_.palette;
        break;
    case LabCommand::help:
        view_.help = !view_.help;
        break;
    case LabCommand::details:
        view_.details = !view_.details;
        break;
    case LabCommand::difference:
        view_.difference = !view_.difference;
        break;
    case LabCommand::close_look:
        view_.close = !view_.close;
        break;
    case LabCommand::position:
        view_.overlay_until = pc::wall_seconds() + overlay_seconds;
        break;
    case LabCommand::copy: {
        const std::string copied = screen_.copy_text(command_for(n, gentle()));
        view_.said = copied.empty() ? "nothing copied: no clipboard here" : "copied: " + copied;
        break;
    }
    case LabCommand::mute:
        if (music_ == nullptr) {
            view_.said = "no music to mute (--music FILE plays some)";
        } else {
            muted_ = music_->toggle_mute();
            view_.said = muted_ ? "the music muted (M)" : "the music heard again (M)";
        }
        break;
    case LabCommand::mark:
        if (mark_a_ == 0) {
            mark_a_ = n;
            view_.said = "A at " + intro::position_text(n) + "; l again marks B";
        } else if (mark_b_ == 0 && n != mark_a_) {
            // B is worked out first, while mark_a_ still holds the old place. With A at 200 and a
            // press at 150, B becomes 200 and then A 150; the other way round both would be 150. A
            // second press at A itself clears the mark.
            mark_b_ = std::max(n, mark_a_);
            mark_a_ = std::min(n, mark_a_);
            view_.said = "A-B played again and again; l clears it";
            go(mark_a_);
            mode_ = Mode::playing;
            next_beat_ = pc::wall_seconds();
        } else {
            mark_a_ = mark_b_ = 0;
            view_.said = "A-B cleared";
        }
        break;
    case LabCommand::pixel_left:
        move_pixel(-1, 0);
        break;
    case LabCommand::pixel_right:
        move_pixel(1, 0);
        break;
    case LabCommand::pixel_up:
        move_pixel(0, -1);
        break;
    case LabCommand::pixel_down:
        move_pixel(0, 1);
        break;
    case LabCommand::leave:
        // The mode is set before the play is stopped, and next_play answers it by ending the
        // replay.
        mode_ = Mode::leaving;
        drop();
        break;
    }
}

// The show's own clock, which the lab's virtual one is not (it presents at once): each
// presentation at the show's rate after the one before, or later by what the show waited for
// in between, as the machine paces it.
void Lab::clock(long number) {
    const double now = pc::current().now();
    // waited_ is the virtual clock's reading at the last presentation, so the difference is what
    // the show waited since. From 2.0, a wait of half a second gives 2.5, while no wait gives 2.0
    // plus one refresh. The first presentation is time zero.
    const double t = show_time_ + (now - waited_);
    waited_ = now;
    if (number <= 1 || t > show_time_ + 1.0 / pc::refresh_hz) {
        show_time_ = number <= 1 ? 0.0 : t;
    } else {
        show_time_ += 1.0 / pc::refresh_hz;
    }
}

void Lab::follow() {
    if (music_ == nullptr) return;
    // The music sounds only at the show's own rate. Comparing doubles for equality works here
    // because the table holds refresh_hz itself.
    const bool plays = mode_ == Mode::playing && speeds[std::size_t(speed_)] == pc::refresh_hz;
    // Acts on a change only, so it can be called after any input without restarting the music.
    if (plays == music_plays_) return;
    music_plays_ = plays;
    if (plays) {
        music_->seek(shown_time_);
        music_->resume();
    } else {
        music_->pause();
    }
}

std::string Lab::status() const {
    const long n = shown_number();
    std::string s;
    if (const auto at = intro::scene_frame_of(n)) {
        s = "scene " + std::to_string(at->scene) + ", frame " + std::to_string(at->frame) + " (" +
            intro::position_text(n) + "), ";
    }
    s += "presentation " + std::to_string(n) + " of " + std::to_string(intro::full_run_shown);
    if (!intro::scene_frame_of(n)) s += ": " + intro::between_scenes(n);
    if (frame_) {
        const std::string& name = frame_->steps[step_].name;
        s += "; step " + std::to_string(step_ + 1) + " of " + std::to_string(frame_->steps.size()) +
             ": " + (name == "p" ? "p (presented)" : name);
    }
    return s;
}

// Needs frame_ set, and view_pixels_ already filled by draw for the difference view. colours is
// the palette the picture is drawn with, which in that view is not the frame's own.
void Lab::describe(const pc::Palette& colours) {
    const long n = frame_->number;
    const Step& step = frame_->steps[step_];
    panel_.clear();
    panel_.say(status(), panel_white);
    if (view_.difference) {
        panel_.say(step_ == 0 ? "NOT THE SHOW: what step 1 changed: nothing, it is the frame's "
                                "start (d: the show again)"
                              : "NOT THE SHOW: what step " + std::to_string(step_ + 1) + " (" +
                                    step.name + ") changed against step " + std::to_string(step_) +
                                    ": green brighter, blue darker, black the same (d: the show)",
                   panel_warning);
    }
    if (view_.details) {
        char rate[64];
        std::snprintf(rate, sizeof rate, "%s at %.4g a second (%.3gx)",
                      mode_ == Mode::playing ? "playing" : "paused", speeds[std::size_t(speed_)],
                      speeds[std::size_t(speed_)] / pc::refresh_hz);
        panel_.say(std::string(rate) + (muted_ ? ", the music muted" : ""));
    }
    if (changed()) {
        std::string what = "CHANGED:";
        for (const auto& [from, mask] : masks_) {
            std::string off;
            for (int k = 0; k < intro::pass_kinds; ++k)
                if ((mask & (1U << unsigned(k))) != 0)
                    off += std::string(off.empty() ? " " : "+") + intro::pass_names[k];
            // An empty mask is in the list only when a key was pressed too; otherwise toggle would
            // have cleared the list. Each part ends in a semicolon, and the last one is cut off
            // below.
            what += off.empty() ? " every pass on" : off + " off";
            what += " from " + std::to_string(from) + ";";
        }
        if (key_at_) what += " the PC's key after " + std::to_string(*key_at_) + ";";
        what.pop_back();
        panel_.say(what, panel_warning);
    } else {
        panel_.say("the exact show");
    }
    if (frame_->gentle)
        panel_.say("gentle: the picture's colours softened; the palette and the values are the "
                   "DAC's",
                   panel_warning);
    panel_.say(command_for(n, gentle()) + "    (C copies it; H: the keys)", panel_dim);
    if (mark_a_ > 0) {
        panel_.say(mark_b_ > 0
                       ? "A-B " + intro::position_text(mark_a_) + " to " +
                             intro::position_text(mark_b_) + ": " +
                             range_command(mark_a_, mark_b_, gentle()) + " (or --video FILE)"
                       : "A at " + intro::position_text(mark_a_) + "; l marks B",
                   panel_dim);
    }
    if (!view_.said.empty()) panel_.say(view_.said, panel_white);
    const auto [x, y] = view_.pointer;
    const bool on_picture = x >= 0 && y >= 0 && x < pc::screen_width && y < pc::screen_height;
    int marked = -1;
    if (on_picture) {
        const std::size_t at = std::size_t(y) * pc::screen_width + std::size_t(x);
        const int index = step.pixels[at];
        marked = index;
        const auto& d = frame_->dac;
        const pc::Rgb c = frame_->palette[std::size_t(index)];
        const pc::Rgb seen = frame_->shown[std::size_t(index)];
        const std::string shown_as = seen == c ? "" : ", shown " + rgb(seen.r, seen.g, seen.b);
        // The DAC holds three bytes a colour, so index 5 is read at 15, 16 and 17. The colour as
        // shown is added only where it differs from the palette's.
        panel_.say("pixel " + std::to_string(x) + "," + std::to_string(y) + ": index " +
                       std::to_string(index) + ", DAC " +
                       rgb(d[std::size_t(index) * 3], d[std::size_t(index) * 3 + 1],
                           d[std::size_t(index) * 3 + 2]) +
                       " (6-bit) = " + rgb(c.r, c.g, c.b) + " (8-bit)" + shown_as +
                       (view_.pinned ? ", pinned" : ""),
                   panel_white);
        if (view_.details) {
            std::string history = "its index after each step:";
            for (std::size_t i = 0; i < frame_->steps.size(); ++i)
                history += " " + std::to_string(i + 1) + "." + frame_->steps[i].name + " " +
                           std::to_string(frame_->steps[i].pixels[at]);
            panel_.say(history);
        }
        if (view_.pinned) {
            const long first = std::max(1L, n - history_reach);
            const long last = std::min(n + history_reach, last_known());
            std::vector<int> values;
            for (long m = first; m <= last; ++m) {
                auto found = history_.find(m);
                // -1 marks a presentation not seen yet, which no index can be mistaken for.
                values.push_back(found == history_.end() ? -1 : found->second);
            }
            auto shown = history_.find(n);
            panel_.say("its index presented, " + std::to_string(first) + " to " +
                       std::to_string(last) + " (this one marked" +
                       (shown == history_.end() ? "" : ": " + std::to_string(shown->second)) +
                       "):");
            panel_.history(values, colours, first, n);
        }
        if (view_.close) {
            panel_.say("around it, " + std::to_string(close_across) + "x" +
                       std::to_string(close_down) + " pixels magnified:");
            // Magnifies what is on the screen, so with the difference view on it shows the
            // differences, while the values above stay the step's own.
            panel_.close_look(view_pixels_.empty() ? step.pixels : view_pixels_, colours, x, y,
                              close_across, close_down);
        }
    } else {
        panel_.say("point at the picture for a pixel's values; a click pins it", panel_dim);
    }
    if (view_.palette) {
        std::vector<long> counts(256, 0);
        for (std::size_t i = 0; i < pc::video_memory_size; ++i) ++counts[step.pixels[i]];
        long used = 0;
        for (const long c : counts) used += c > 0 ? 1 : 0;
        panel_.say("the palette, and over it how many pixels of this step hold each index (" +
                   std::to_string(used) + " of 256 used):");
        panel_.palette(frame_->palette, counts, marked);
    }
    if (view_.details)
        panel_.say("kept: " + std::to_string(kept_.size() + (at_shown_ ? 1 : 0)) + " plays, " +
                       megabytes(kept_bytes()) + (built_ ? "" : " (keeping them)"),
                   panel_dim);
    if (view_.help) {
        for (const char* l : help_lines) panel_.say(l);
        panel_.say(screen_.saves_screenshots() ? screen_keys : screen_keys_without_screenshots);
        panel_.say(mouse_line);
    }
}

void Lab::draw() {
    if (!frame_) return;
    const Step& step = frame_->steps[step_];
    pc::Frame picture;
    picture.number = frame_->number;
    picture.palette = frame_->shown;
    picture.time = shown_time_; // on the show's clock, from its first presentation
    view_pixels_.clear();
    if (view_.difference) {
        // The first step is compared with itself and comes out all unchanged.
        const Step& before = frame_->steps[step_ == 0 ? 0 : step_ - 1];
        view_pixels_.resize(pc::video_memory_size);
        for (std::size_t i = 0; i < view_pixels_.size(); ++i)
            view_pixels_[i] = difference_index(int{step.pixels[i]} - int{before.pixels[i]});
        picture.palette = difference_palette();
    }
    // Comes after the pixels and palette are settled, as it reads both, and before the panel's
    // size and contents are taken, as it fills them.
    describe(picture.palette);
    // Only a pointer is handed over; the pixels stay in frame_ or view_pixels_, which must not
    // change before show_lab is done.
    picture.pixels = view_pixels_.empty() ? step.pixels.data() : view_pixels_.data();
    LabPicture shown;
    shown.picture = picture;
    shown.panel = &panel_.pixels();
    shown.panel_height = panel_.height();
    shown.lines = &panel_.lines();
    shown.exact = view_pixels_.empty();
    if (view_.overlay_until > pc::wall_seconds())
        shown.overlay = intro::position_text(frame_->number) + "  " +
                        std::to_string(frame_->number) + "/" +
                        std::to_string(intro::full_run_shown);
    shown.strips = &panel_.strips();
    shown.strips_height = panel_.strips_height();
    if (view_.pinned) shown.pinned = view_.pointer;
    shown.mark_a = mark_a_;
    shown.mark_b = mark_b_;
    shown.dac = &frame_->palette;
    screen_.show_lab(shown);
}

} // namespace run
