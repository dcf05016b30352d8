// The lab's moves through the show, its pacing, and its panel of text in the ROM font.
#include "intro/run/lab.h"

#include "intro/driver/passes.h"
#include "intro/driver/scenes.h"
#include "intro/pc/font_rom.h"
#include "intro/pc/machine.h"
#include "intro/pc/process.h"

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

constexpr int glyph = 8;
constexpr int line_height = 10;
constexpr int margin = 4;
constexpr int columns = lab_panel_width / glyph - 1;
constexpr int strip_height = 16;
constexpr std::uint32_t grey = 0xFFB8B8B8U;
constexpr std::uint32_t white = 0xFFFFFFFFU;
constexpr std::uint32_t warning = 0xFFFF7040U;
constexpr std::uint32_t dim = 0xFF808080U;
constexpr std::uint32_t background = 0xFF181818U;

constexpr const char* help_lines[] = {
    "Space      play / pause             [ ]        slower / faster",
    "Right Left the next / previous presentation (with Shift: a second)",
    "PgDn PgUp  the next / previous scene's first frame   Home End  first / last",
    "Down Up    the next / previous step inside the frame",
    "1 to 6     smooth3_bright smooth3_pair smooth5_rise darken blur reveal_step",
    "           off and on (all on again: the exact show)",
    "K          the PC's key, pressed after this presentation",
    "P          the palette   C  copy the command for this place   H  these keys",
};
constexpr const char* leave_line =
    "F12        screenshot (Shift: the exact 320x200 step)    Esc  leave";
constexpr const char* leave_line_without_screenshots = "Esc        leave";
constexpr const char* mouse_line = "mouse      a pixel's values and history; a click pins it";

struct Line {
    std::string text;
    std::uint32_t colour = grey;
};

void draw_text(std::vector<std::uint32_t>& panel, int x, int y, const std::string& text,
               std::uint32_t colour) {
    for (std::size_t i = 0; i < text.size() && x + glyph <= lab_panel_width; ++i, x += glyph) {
        const int code = static_cast<unsigned char>(text[i]);
        if (code < pc::font_first_code || code > pc::font_last_code) continue;
        const std::size_t at = std::size_t(code - pc::font_first_code) * glyph;
        for (int row = 0; row < glyph; ++row) {
            const std::uint8_t bits = pc::font_rom[at + std::size_t(row)];
            std::uint32_t* out = panel.data() + std::size_t(y + row) * lab_panel_width + x;
            for (int col = 0; col < glyph; ++col)
                if ((bits & (0x80U >> col)) != 0) out[col] = colour;
        }
    }
}

// `words` joined with ", " into lines of at most `columns`, the first after `lead`.
std::vector<std::string> wrapped(const std::string& lead, const std::vector<std::string>& words) {
    std::vector<std::string> out{lead};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string word = words[i] + (i + 1 < words.size() ? "," : "");
        if (out.back().size() + 1 + word.size() > std::size_t(columns)) out.emplace_back("  ");
        out.back() += (out.back().size() > 2 ? " " : "") + word;
    }
    return out;
}

long next_scene_start(long n) {
    for (const intro::Shown& s : intro::scenes_shown)
        if (s.first > n) return s.first;
    return intro::full_run_shown;
}

long previous_scene_start(long n) {
    long start = 1;
    for (const intro::Shown& s : intro::scenes_shown)
        if (s.first < n) start = s.first;
    return start;
}

std::string rgb(int r, int g, int b) {
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

} // namespace

Lab::Lab(Run& run, LabScreen& screen, long at, pc::Follower* music)
    : run_(run), screen_(screen), music_(music), target_(at) {}

std::string Lab::command_for(long presentation, bool gentle) const {
    return std::string("velmoran --lab ") + (gentle ? "--gentle " : "") + "--at " +
           intro::position_text(presentation) + carried_;
}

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

int Lab::play() {
    StepKeeper keeper([this](long n) { return !restart_ && !leave_ && (playing_ || n == target_); },
                      [this](FrameSteps& frame) { done(frame); }, [this](long n) { begins(n); });
    run_.on_presented([this, &keeper](long n) {
        last_seen_ = n;
        clock(n);
        keeper.presented(n);
    });
    if (music_ != nullptr) music_->pause(); // the lab opens held
    bool first = true;
    const int status = run_.replay([&](pc::MachineOptions& options) {
        keeper.finish();
        if (!first && !again(options)) return false;
        first = false;
        restart_ = ended_ = false;
        last_seen_ = 0;
        follow();
        options.fps = 0; // the lab paces the show itself, on the virtual clock
        options.shown_from = 1;
        options.shown_until = 0;
        options.key_after = key_at_;
        return true;
    });
    run_.on_presented({});
    return status;
}

bool Lab::again(pc::MachineOptions& /*options*/) {
    if (!restart_ && !leave_) {
        // The play ran out: the end of the show, or where a key cut it.
        ended_ = true;
        if (!frame_ || frame_->number != last_seen_ || target_ > last_seen_) {
            target_ = last_seen_;
            restart_ = true;
        } else {
            playing_ = false;
            target_ = last_seen_;
            hold();
        }
    }
    return !leave_;
}

void Lab::begins(long number) {
    intro::passes_off = mask_for(number);
}

unsigned Lab::mask_for(long number) const {
    auto after = masks_.upper_bound(number);
    return after == masks_.begin() ? 0 : std::prev(after)->second;
}

void Lab::done(FrameSteps& frame) {
    if (restart_ || leave_ || (!playing_ && frame.number != target_)) return;
    frame_ = std::move(frame);
    shown_time_ = show_time_; // a frame's steps are done before the next one is presented
    step_ = frame_->steps.size() - 1;
    for (std::size_t i = 0; i < frame_->steps.size(); ++i)
        if (frame_->steps[i].name == "p") step_ = i;
    screen_.at(frame_->number);
    if (playing_) {
        target_ = frame_->number;
        draw();
        if (music_plays_) music_->seek(shown_time_);
        pace();
        if (playing_ || restart_ || leave_ || target_ != frame_->number) return;
    }
    hold();
}

void Lab::pace() {
    const double period = 1.0 / speeds[std::size_t(speed_)];
    const double now = pc::wall_seconds();
    next_beat_ = next_beat_ + period < now ? now : next_beat_ + period;
    const long n = shown_number();
    for (;;) {
        const double left = next_beat_ - pc::wall_seconds();
        if (left <= 0) return;
        take(screen_.lab_input(left));
        if (!playing_ || restart_ || leave_ || target_ != n) return;
    }
}

void Lab::hold() {
    follow();
    draw();
    const long n = shown_number();
    for (;;) {
        take(screen_.lab_input(0.25));
        if (playing_ || restart_ || leave_ || target_ != n) return;
    }
}

void Lab::go(long presentation) {
    const long n = shown_number();
    const long last = ended_ ? last_seen_ : intro::full_run_shown;
    const long m = std::clamp(presentation, 1L, std::max(last, 1L));
    playing_ = false;
    target_ = m;
    if (m == n) return;
    // Back, or on from a play that is over: a new play from the start gets there.
    if (m < n || ended_ || !frame_) restart_at(m);
}

void Lab::restart_at(long presentation) {
    playing_ = false;
    target_ = presentation;
    restart_ = true;
    pc::current().stop(pc::Stop::closed);
}

bool Lab::take(const LabInput& input) {
    // A stop signal (Ctrl-C in the terminal): the machine takes it at its next look, and the
    // run ends as a stopped show does.
    if (pc::waiting_stop_signal() != 0) {
        leave_ = true;
        return true;
    }
    bool redraw = false;
    if (input.pointer && !pinned_) {
        pointer_ = *input.pointer;
        redraw = true;
    }
    if (input.clicked) {
        pinned_ = !pinned_ && pointer_.first >= 0;
        redraw = true;
    }
    if (input.to) {
        go(*input.to);
        redraw = true;
    }
    const long n = shown_number();
    std::size_t pass = 0;
    for (const LabCommand c : input.commands) {
        redraw = true;
        switch (c) {
        case LabCommand::play:
            if (playing_) {
                playing_ = false;
                target_ = n;
            } else {
                if (ended_ && n == last_seen_) go(1);
                playing_ = true;
                next_beat_ = pc::wall_seconds();
            }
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
            if (frame_ && step_ + 1 < frame_->steps.size()) ++step_;
            break;
        case LabCommand::previous_step:
            if (step_ > 0) --step_;
            break;
        case LabCommand::toggle_pass: {
            const int kind = pass < input.passes.size() ? input.passes[pass++] : -1;
            if (kind < 0 || kind >= intro::pass_kinds) break;
            const unsigned mask = mask_for(n + 1) ^ (1U << unsigned(kind));
            masks_.erase(masks_.lower_bound(n + 1), masks_.end());
            if (mask == 0 && !key_at_) {
                // All on again: the exact show, from its start to here.
                masks_.clear();
                restart_at(n);
                break;
            }
            masks_[n + 1] = mask;
            break;
        }
        case LabCommand::key:
            if (!key_at_ || *key_at_ > n) {
                key_at_ = n;
                restart_at(n);
            }
            break;
        case LabCommand::slower:
            speed_ = std::max(speed_ - 1, 0);
            break;
        case LabCommand::faster:
            speed_ = std::min(speed_ + 1, int(speeds.size()) - 1);
            break;
        case LabCommand::palette:
            palette_ = !palette_;
            break;
        case LabCommand::help:
            help_ = !help_;
            break;
        case LabCommand::copy:
            screen_.copy_text(command_for(n, frame_ && frame_->gentle));
            break;
        case LabCommand::leave:
            leave_ = true;
            pc::current().stop(pc::Stop::closed);
            break;
        }
    }
    follow();
    const bool moves = playing_ || restart_ || leave_ || target_ != n;
    if (redraw && !moves) draw();
    return moves;
}

// The show's own clock, which the lab's virtual one is not (it presents at once): each
// presentation at the show's rate after the one before, or later by what the show waited for
// in between, as the machine paces it.
void Lab::clock(long number) {
    const double now = pc::current().now();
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
    const bool plays =
        playing_ && !restart_ && !leave_ && speeds[std::size_t(speed_)] == pc::refresh_hz;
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

void Lab::draw() {
    if (!frame_) return;
    const long n = frame_->number;
    std::vector<Line> text;
    for (const std::string& l : wrapped("", {status()})) text.push_back({l, white});
    char rate[64];
    std::snprintf(rate, sizeof rate, "%s at %.4g a second (%.3gx)", playing_ ? "playing" : "paused",
                  speeds[std::size_t(speed_)], speeds[std::size_t(speed_)] / pc::refresh_hz);
    text.push_back({rate});
    if (changed()) {
        std::string what = "CHANGED:";
        for (const auto& [from, mask] : masks_) {
            std::string off;
            for (int k = 0; k < intro::pass_kinds; ++k)
                if ((mask & (1U << unsigned(k))) != 0)
                    off += std::string(off.empty() ? " " : "+") + intro::pass_names[k];
            what += off.empty() ? " every pass on" : off + " off";
            what += " from " + std::to_string(from) + ";";
        }
        if (key_at_) what += " the PC's key after " + std::to_string(*key_at_) + ";";
        what.pop_back();
        for (const std::string& l : wrapped("", {what})) text.push_back({l, warning});
    } else {
        text.push_back({"the exact show"});
    }
    if (frame_->gentle)
        text.push_back({"gentle: the picture's colours softened; the palette and the values are "
                        "the DAC's",
                        warning});
    text.push_back({command_for(n, frame_->gentle) + "     (C copies it; H: the keys)", dim});
    const auto [x, y] = pointer_;
    const bool on_picture = x >= 0 && y >= 0 && x < pc::screen_width && y < pc::screen_height;
    int marked = -1;
    if (on_picture) {
        const std::size_t at = std::size_t(y) * pc::screen_width + std::size_t(x);
        const int index = frame_->steps[step_].pixels[at];
        marked = index;
        const auto& d = frame_->dac;
        const pc::Rgb c = frame_->palette[std::size_t(index)];
        const pc::Rgb s = frame_->shown[std::size_t(index)];
        const std::string shown_as = s == c ? "" : ", shown " + rgb(s.r, s.g, s.b);
        text.push_back({"pixel " + std::to_string(x) + "," + std::to_string(y) + ": index " +
                            std::to_string(index) + ", DAC " +
                            rgb(d[std::size_t(index) * 3], d[std::size_t(index) * 3 + 1],
                                d[std::size_t(index) * 3 + 2]) +
                            " (6-bit) = " + rgb(c.r, c.g, c.b) + " (8-bit)" + shown_as +
                            (pinned_ ? ", pinned" : ""),
                        white});
        std::vector<std::string> history;
        for (const Step& s : frame_->steps)
            history.push_back(s.name + " " + std::to_string(s.pixels[at]));
        for (const std::string& l : wrapped("its index after each step:", history))
            text.push_back({l});
    } else {
        text.push_back({"point at the picture for a pixel's values; a click pins it", dim});
    }
    if (help_) {
        for (const char* l : help_lines) text.push_back({l, grey});
        text.push_back(
            {screen_.saves_screenshots() ? leave_line : leave_line_without_screenshots, grey});
        text.push_back({mouse_line, grey});
    }

    const int strip = palette_ ? strip_height + 6 : 0;
    panel_height_ = margin * 2 + int(text.size()) * line_height + strip;
    panel_.assign(std::size_t(lab_panel_width) * std::size_t(panel_height_), background);
    int top = margin;
    for (const Line& l : text) {
        draw_text(panel_, margin, top, l.text, l.colour);
        top += line_height;
    }
    if (palette_) {
        // 256 colours two pixels wide, the index under the pointer marked below.
        const int left = (lab_panel_width - 512) / 2;
        for (int i = 0; i < 256; ++i) {
            const pc::Rgb c = frame_->palette[std::size_t(i)];
            const std::uint32_t argb =
                0xFF000000U | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
            for (int row = 0; row < strip_height; ++row)
                for (int col = 0; col < 2; ++col)
                    panel_[std::size_t(top + row) * lab_panel_width +
                           std::size_t(left + 2 * i + col)] = argb;
        }
        if (marked >= 0)
            for (int row = strip_height; row < strip_height + 4; ++row)
                for (int col = -1; col < 3; ++col)
                    panel_[std::size_t(top + row) * lab_panel_width +
                           std::size_t(left + 2 * marked + col)] = white;
    }
    pc::Frame picture;
    picture.pixels = frame_->steps[step_].pixels.data();
    picture.palette = frame_->shown;
    picture.number = n;
    lines_.clear();
    for (const Line& l : text) lines_.push_back(l.text);
    screen_.show_lab({picture, &panel_, panel_height_, &lines_, &frame_->palette});
}

} // namespace run
