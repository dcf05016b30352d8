// The lab on a screen that plays a viewer's script: every picture it shows as the show is the
// golden record's frame of that presentation, however it got there; the steps of a frame lead
// to the next; a pass turned off changes what follows until it is on again; the PC's key cuts
// the show as a key does; and the readout is the frame's own index and colour.
#include "intro/run/lab.h"

#include "../driver/show_recording.h"
#include "intro/driver/passes.h"
#include "intro/driver/scenes.h"
#include "intro/pc/gentle.h"
#include "intro/pc/keys.h"
#include "intro/pc/null_host.h"
#include "intro/run/difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using pc::LabCommand;

struct Shown {
    long number;
    std::string line; // as the golden record has it
    std::vector<std::uint8_t> pixels;
    pc::Palette palette;
    std::vector<std::string> lines;
    pc::Palette dac; // for the palette strip
    bool exact = true;
    std::string overlay;
    double time = 0; // on the show's clock
};

// Each call for input takes the next of the script; an empty one waits as asked. After the
// script the viewer leaves.
class ScriptedScreen final : public pc::LabScreen {
  public:
    explicit ScriptedScreen(std::deque<pc::LabInput> script) : script_(std::move(script)) {}
    void show_lab(const pc::LabPicture& p) override {
        const std::uint8_t* px = p.picture.pixels;
        shown.push_back({p.picture.number,
                         show_recording::line(std::size_t(p.picture.number),
                                              show_recording::hashes_of(p.picture)),
                         {px, px + pc::video_memory_size},
                         p.picture.palette,
                         *p.lines,
                         p.dac != nullptr ? *p.dac : pc::Palette{},
                         p.exact,
                         p.overlay,
                         p.picture.time});
        marks.push_back(script_.size());
    }
    std::string copy_text(const std::string& text) override { return text; }
    pc::LabInput lab_input(double seconds) override {
        if (script_.empty()) return command(LabCommand::leave);
        pc::LabInput next = std::move(script_.front());
        script_.pop_front();
        if (next.commands.empty() && !next.pointer && !next.to)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return next;
    }
    // What was shown last before the script's entry `left` entries from its end was taken.
    const Shown& after(std::size_t left) const {
        for (std::size_t i = marks.size(); i-- > 0;)
            if (marks[i] == left) return shown[i];
        return shown.front();
    }

    static pc::LabInput command(LabCommand c, int pass = 0) {
        pc::LabInput in;
        in.commands.push_back(c);
        if (c == LabCommand::toggle_pass) in.passes.push_back(pass);
        return in;
    }

    std::vector<Shown> shown;
    std::vector<std::size_t> marks; // the script's entries left at each picture

  private:
    std::deque<pc::LabInput> script_;
};

std::vector<std::string> golden() {
    std::ifstream in(INTRO_GOLDEN);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The lab played at `at` on `script`; the pictures it showed, in order.
std::vector<Shown> lab_on(long at, std::deque<pc::LabInput> script,
                          pc::MachineOptions options = {}) {
    show_recording::ScratchDirectory here(INTRO_PICTURE);
    show_recording::CapturedStdout out;
    ScriptedScreen screen(std::move(script));
    run::Run run(pc::make_null_host(), options);
    run::Lab lab(run, screen, at);
    EXPECT_EQ(lab.play(), 0);
    EXPECT_NE(out.take().find("VELMORAN"), std::string::npos) << "the closing text once";
    return screen.shown;
}

bool has_line(const Shown& s, const std::string& start) {
    for (const std::string& l : s.lines)
        if (l.starts_with(start)) return true;
    return false;
}

// The commands C and A-B copy open the same show: a remix's file rides along, quoted for the
// shell where its name needs it.
TEST(Lab, TheCopiedCommandCarriesTheRemix) {
    ScriptedScreen screen({});
    run::Run run(pc::make_null_host(), {});
    run::Lab lab(run, screen, 1);
    EXPECT_EQ(lab.command_for(436), "velmoran --lab --at 5:40");
    lab.carry({"--remix", "/home/me/my intro's.remix"});
    EXPECT_EQ(lab.command_for(436, true),
              "velmoran --lab --gentle --at 5:40 --remix '/home/me/my intro'\\''s.remix'");
    run::Lab plain(run, screen, 1);
    plain.carry({"--remix", "embers.remix"});
    EXPECT_EQ(plain.command_for(1), "velmoran --lab --at 1:1 --remix embers.remix");
    EXPECT_EQ(plain.range_command(436, 475),
              "velmoran --at 5:40 --until 5:79 --remix embers.remix --frames DIR")
        << "A-B's command too";
}

// Each move lands on the presentation it names, and its picture is the show's there.
TEST(Lab, EveryMoveLandsOnThePresentationItNamesExactly) {
    const auto record = golden();
    using C = LabCommand;
    const struct {
        LabCommand move;
        long lands_on;
    } moves[] = {{C::next, 437},        {C::previous, 436}, {C::second_on, 506},
                 {C::next_scene, 559},  {C::previous, 558}, {C::previous_scene, 397},
                 {C::second_back, 327}, {C::first, 1},      {C::previous, 1},
                 {C::last, 795},        {C::next, 795},     {C::previous, 794}};
    std::deque<pc::LabInput> script;
    for (const auto& m : moves) script.push_back(ScriptedScreen::command(m.move));
    const auto shown = lab_on(436, script);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().number, 436);
    EXPECT_EQ(shown.front().line, record[435]);
    EXPECT_NEAR(shown.front().time, 435 / pc::refresh_hz, 0.1) << "its time on the show's clock";
    std::vector<long> landed;
    for (const Shown& s : shown) {
        ASSERT_EQ(s.line, record[std::size_t(s.number) - 1]) << "presentation " << s.number;
        if (landed.empty() || landed.back() != s.number) landed.push_back(s.number);
    }
    std::vector<long> expected{436};
    for (const auto& m : moves)
        if (expected.back() != m.lands_on) expected.push_back(m.lands_on);
    EXPECT_EQ(landed, expected);
    EXPECT_TRUE(has_line(shown.front(), "scene 5, frame 40 (5:40), presentation 436 of 795; "
                                        "step 3 of 5: p (presented)"));
    EXPECT_TRUE(has_line(shown.front(), "velmoran --lab --at 5:40"));
}

// Down walks the frame's calls by name; the last step is the buffer the next frame starts on.
TEST(Lab, TheStepsOfAFrameLeadToTheNextFramesStart) {
    std::deque<pc::LabInput> script;
    for (int i = 0; i < 10; ++i) script.push_back(ScriptedScreen::command(LabCommand::next_step));
    script.push_back(ScriptedScreen::command(LabCommand::next));
    for (int i = 0; i < 10; ++i)
        script.push_back(ScriptedScreen::command(LabCommand::previous_step));
    const auto shown = lab_on(intro::presentation_of({1, 67}), script);
    std::vector<std::string> steps;
    for (const Shown& s : shown)
        for (const std::string& l : s.lines)
            if (l.starts_with("scene 1, frame 67 ")) {
                const std::string name = l.substr(l.find(": ") + 2);
                if (steps.empty() || steps.back() != name) steps.push_back(name);
            }
    EXPECT_EQ(steps, (std::vector<std::string>{"p (presented)", "smooth3_bright", "smooth3_pair",
                                               "darken(6)"}));
    const Shown* last_of_67 = nullptr;
    const Shown* start_of_68 = nullptr;
    for (const Shown& s : shown) {
        if (s.number == 67) last_of_67 = &s;
        if (s.number == 68 && has_line(s, "scene 1, frame 68 (1:68), presentation 68 of 795; "
                                          "step 1 of 8: start"))
            start_of_68 = &s;
    }
    ASSERT_NE(last_of_67, nullptr);
    ASSERT_NE(start_of_68, nullptr);
    EXPECT_EQ(last_of_67->pixels, start_of_68->pixels);
}

// The show with the passes of `mask` off from presentation `from` on, played headless: the
// record's line of each presentation.
std::vector<std::string> changed_show(long from, unsigned mask) {
    class Recording final : public pc::Host {
      public:
        pc::Status show(const pc::Frame& frame) override {
            lines.push_back(
                show_recording::line(std::size_t(frame.number), show_recording::hashes_of(frame)));
            return {};
        }
        bool real_time() const override { return false; }
        std::vector<std::string> lines;
    };
    show_recording::ScratchDirectory here(INTRO_PICTURE);
    show_recording::CapturedStdout out;
    auto host = std::make_unique<Recording>();
    Recording& recording = *host;
    run::Run run(std::move(host), {0.0, {}});
    run::StepKeeper keeper([](long) { return false; }, [](run::FrameSteps&) {},
                           [&](long n) { intro::passes_off = n >= from ? mask : 0; });
    run.play();
    return recording.lines;
}

// The index of the pixel at (x, y) in each presentation of the show, played headless.
std::vector<std::string> changed_show_pixels(int x, int y) {
    class Pixel final : public pc::Host {
      public:
        Pixel(int x, int y) : at_(std::size_t(y) * 320 + std::size_t(x)) {}
        pc::Status show(const pc::Frame& frame) override {
            values.push_back(std::to_string(frame.pixels[at_]));
            return {};
        }
        bool real_time() const override { return false; }
        std::vector<std::string> values;

      private:
        std::size_t at_;
    };
    show_recording::ScratchDirectory here(INTRO_PICTURE);
    show_recording::CapturedStdout out;
    auto host = std::make_unique<Pixel>(x, y);
    Pixel& pixel = *host;
    run::Run run(std::move(host), {0.0, {}});
    run.play();
    return pixel.values;
}

// A pass turned off redraws the frame shown at once, as the show with that pass off from there
// has it; on again, the exact frame comes back.
TEST(Lab, AToggleShowsAtOnceAndOnAgainGivesTheExactFrameBack) {
    const auto record = golden();
    // Scene 6 darkens before it presents.
    const long at = intro::presentation_of({6, 42});
    const auto changed = changed_show(at, 1U << 3); // darken
    ASSERT_NE(changed[std::size_t(at) - 1], record[std::size_t(at) - 1]);
    using S = ScriptedScreen;
    ScriptedScreen screen(
        {S::command(LabCommand::toggle_pass, 3), S::command(LabCommand::toggle_pass, 3)});
    {
        show_recording::ScratchDirectory here(INTRO_PICTURE);
        show_recording::CapturedStdout out;
        run::Run run(pc::make_null_host(), {});
        run::Lab lab(run, screen, at);
        EXPECT_EQ(lab.play(), 0);
    }
    for (const Shown& s : screen.shown) EXPECT_EQ(s.number, at);
    const Shown& off = screen.after(1);
    EXPECT_EQ(off.line, changed[std::size_t(at) - 1]);
    EXPECT_TRUE(has_line(off, "CHANGED: darken off from " + std::to_string(at)));
    EXPECT_EQ(screen.after(0).line, record[std::size_t(at) - 1]);
    EXPECT_TRUE(has_line(screen.after(0), "the exact show"));
}

// Seeks anywhere, on the plays kept along the show, land on the show's own frames.
TEST(Lab, SeeksOnTheKeptPlaysLandExactly) {
    const auto record = golden();
    const long places[] = {795, 1, 400, 396, 557, 558, 13, 700, 699, 794, 180, 181, 2};
    std::deque<pc::LabInput> script;
    for (const long p : places) {
        pc::LabInput in;
        in.to = p;
        script.push_back(in);
    }
    ScriptedScreen screen(script);
    {
        show_recording::ScratchDirectory here(INTRO_PICTURE);
        show_recording::CapturedStdout out;
        run::Run run(pc::make_null_host(), {});
        run::Lab lab(run, screen, 436);
        EXPECT_EQ(lab.play(), 0);
        EXPECT_GE(lab.kept_count(), std::size_t(intro::full_run_shown / run::Lab::keep_every));
    }
    for (std::size_t i = 0; i < std::size(places); ++i) {
        const Shown& s = screen.after(std::size(places) - 1 - i);
        EXPECT_EQ(s.number, places[i]);
        EXPECT_EQ(s.line, record[std::size_t(places[i]) - 1]) << places[i];
    }
}

// smooth5_rise off changes the frames after it; on again, the frames are the exact show's.
TEST(Lab, APassOffChangesWhatFollowsUntilItIsOnAgain) {
    const auto record = golden();
    using S = ScriptedScreen;
    const auto shown =
        lab_on(436, {S::command(LabCommand::toggle_pass, 2), S::command(LabCommand::next),
                     S::command(LabCommand::next), S::command(LabCommand::toggle_pass, 2),
                     S::command(LabCommand::next), S::command(LabCommand::first)});
    std::vector<const Shown*> at_438;
    for (const Shown& s : shown)
        if (s.number == 438) at_438.push_back(&s);
    ASSERT_GE(at_438.size(), 2u);
    EXPECT_NE(at_438.front()->line, record[437]);
    EXPECT_TRUE(has_line(*at_438.front(), "CHANGED: smooth5_rise off from 436"));
    EXPECT_EQ(at_438.back()->line, record[437]) << "on again: the exact show, sought again";
    EXPECT_TRUE(has_line(*at_438.back(), "the exact show"));
    EXPECT_EQ(shown.back().number, 1);
    EXPECT_EQ(shown[shown.size() - 2].number, 439);
    EXPECT_EQ(shown[shown.size() - 2].line, record[438]);
}

// The line of the panel that starts with `start`, its wrapped lines joined again; "" if none.
std::string line_starting(const Shown& s, const std::string& start) {
    std::vector<std::string> said;
    for (const std::string& l : s.lines) {
        if (l.starts_with("  ") && !said.empty()) {
            said.back() += " " + l.substr(2);
        } else {
            said.push_back(l);
        }
    }
    for (const std::string& l : said)
        if (l.starts_with(start)) return l;
    return "";
}

// The views past the show: what a step changed, the palette's use, a pinned pixel across
// frames, moved with Ctrl+arrows, the position over the picture, the copy, A-B; each against
// values computed from the frames themselves.
TEST(Lab, TheDeeperViewsSayWhatTheFramesHold) {
    using S = ScriptedScreen;
    using C = LabCommand;
    const long at = intro::presentation_of({1, 67});
    pc::LabInput point;
    point.pointer = {200, 40};
    pc::LabInput pin;
    pin.clicked = true;
    ScriptedScreen screen({S::command(C::previous_step), S::command(C::next_step), // 10, 9
                           S::command(C::difference), S::command(C::difference),   // 8, 7
                           S::command(C::palette), point, pin,                     // 6, 5, 4
                           S::command(C::pixel_right), S::command(C::position),    // 3, 2
                           S::command(C::copy), S::command(C::mark)});             // 1, 0
    {
        show_recording::ScratchDirectory here(INTRO_PICTURE);
        show_recording::CapturedStdout out;
        run::Run run(pc::make_null_host(), {});
        run::Lab lab(run, screen, at);
        EXPECT_EQ(lab.play(), 0);
    }
    const std::vector<std::string> record = changed_show_pixels(201, 40);
    const Shown& before = screen.after(10);
    const Shown& step = screen.after(9);
    const Shown& difference = screen.after(8);
    ASSERT_FALSE(difference.exact);
    EXPECT_TRUE(screen.after(7).exact) << "d again: the show";
    for (std::size_t i = 0; i < pc::video_memory_size; ++i)
        ASSERT_EQ(difference.pixels[i],
                  run::difference_index(int{step.pixels[i]} - int{before.pixels[i]}))
            << i;
    EXPECT_NE(line_starting(difference, "NOT THE SHOW: what step "), "");

    const Shown& palette = screen.after(6);
    std::set<int> used(palette.pixels.begin(), palette.pixels.end());
    EXPECT_NE(line_starting(palette, "the palette, and over it how many pixels of this step hold "
                                     "each index (" +
                                         std::to_string(used.size()) + " of 256 used)"),
              "");

    // Pinned, then one to the right: its index over the presentations around this one.
    const Shown& moved = screen.after(3);
    const int index = moved.pixels[40 * 320 + 201];
    EXPECT_NE(line_starting(moved, "pixel 201,40: index " + std::to_string(index)), "");
    EXPECT_NE(line_starting(moved, "its index presented, " + std::to_string(at - 35) + " to " +
                                       std::to_string(at + 35) +
                                       " (this one marked: " + record[std::size_t(at) - 1] + "):"),
              "");
    EXPECT_EQ(screen.after(2).overlay, "1:67  67/795");
    EXPECT_EQ(line_starting(screen.after(1), "copied: "), "copied: velmoran --lab --at 1:67");
    EXPECT_NE(line_starting(screen.after(0), "A at 1:67; l again marks B"), "");
}

// A marked, B marked: the lab plays A to B again and again, and says the command for the range.
TEST(Lab, ABPlaysTheRangeAgainAndAgain) {
    using S = ScriptedScreen;
    using C = LabCommand;
    std::deque<pc::LabInput> script{S::command(C::mark),   S::command(C::next),
                                    S::command(C::next),   S::command(C::faster),
                                    S::command(C::faster), S::command(C::mark)};
    for (int i = 0; i < 6; ++i) script.emplace_back(); // beats at 4x
    const auto shown = lab_on(436, script);
    std::vector<long> numbers;
    for (const Shown& s : shown) numbers.push_back(s.number);
    const auto last = shown.back();
    EXPECT_NE(line_starting(last, "A-B 5:40 to 5:42: velmoran --at 5:40 --until 5:42 --frames "
                                  "DIR (or --video FILE)"),
              "");
    int wraps = 0;
    for (std::size_t i = 1; i < numbers.size(); ++i) {
        ASSERT_GE(numbers[i], 436);
        ASSERT_LE(numbers[i], 438);
        if (numbers[i] < numbers[i - 1]) ++wraps;
    }
    EXPECT_GE(wraps, 1) << "from B back to A";
}

// K at a presentation is a key pressed right after it: the show ends as --key-after ends it.
TEST(Lab, ThePCsKeyCutsTheShowAsAKeyDoes) {
    using S = ScriptedScreen;
    const auto shown = lab_on(1, {S::command(LabCommand::key), S::command(LabCommand::last)});
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().number, 106) << "as --key-after 1 cuts it";
    EXPECT_TRUE(has_line(shown.back(), "CHANGED: the PC's key after 1"));
}

// H lists every key the table gives the window's lab, by the name the table has for it on that
// screen: a lab key added to the table is said there too.
TEST(Lab, TheKeysScreenNamesEveryKeyOfTheWindowsLab) {
    using S = ScriptedScreen;
    const auto shown = lab_on(1, {S::command(LabCommand::help)});
    ASSERT_FALSE(shown.empty());
    std::string screen;
    for (const std::string& l : shown.back().lines) screen += " " + l + " ";
    // A name stands on its own there: after a space or "(", before a space, ":", "," or ")".
    const auto named = [&screen](const std::string& name) {
        for (std::size_t at = screen.find(name); at != std::string::npos;
             at = screen.find(name, at + 1)) {
            const char before = screen[at - 1], after = screen[at + name.size()];
            if ((before == ' ' || before == '(') &&
                std::string_view(" :,)").find(after) != std::string_view::npos)
                return true;
        }
        return false;
    };
    for (const pc::KeyRow& r : pc::key_rows()) {
        if (r.group != pc::KeyGroup::lab || !r.window) continue;
        const std::vector<std::string> names =
            r.on_screen != nullptr ? std::vector<std::string>{r.on_screen} : pc::key_names(r);
        for (const std::string& name : names)
            EXPECT_TRUE(named(name)) << "H does not name " << name << " (" << r.keys << ")";
    }
}

// Under the pointer: the pixel's index and its colour in the DAC's six bits and the monitor's
// eight, as the frame has them, and its index after each step.
TEST(Lab, TheReadoutIsTheFramesOwnIndexAndColour) {
    const std::pair<int, int> points[] = {{160, 100}, {0, 0}, {319, 199}, {200, 40}};
    std::deque<pc::LabInput> script;
    for (const auto& p : points) {
        pc::LabInput in;
        in.pointer = p;
        script.push_back(in);
    }
    const auto shown = lab_on(436, script);
    ASSERT_GE(shown.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Shown& s = shown[shown.size() - 4 + i];
        const auto [x, y] = points[i];
        const int index = s.pixels[std::size_t(y) * 320 + std::size_t(x)];
        const pc::Rgb c = s.palette[std::size_t(index)];
        const std::string expected = "pixel " + std::to_string(x) + "," + std::to_string(y) +
                                     ": index " + std::to_string(index) + ", DAC " +
                                     std::to_string(c.r >> 2) + "," + std::to_string(c.g >> 2) +
                                     "," + std::to_string(c.b >> 2) +
                                     " (6-bit) = " + std::to_string(c.r) + "," +
                                     std::to_string(c.g) + "," + std::to_string(c.b) + " (8-bit)";
        EXPECT_TRUE(has_line(s, expected)) << expected;
        EXPECT_TRUE(has_line(s, "its index after each step: 1.start "));
    }
}

// Watched gently, each picture is in the colours the gentle show has there, however the lab
// got there, and the panel says so; the readout stays the DAC's.
TEST(Lab, GentlePicturesHaveTheGentleShowsColoursHoweverReached) {
    std::vector<pc::Palette> gentle, exact;
    pc::Gentle soften;
    show_recording::run_show(INTRO_PICTURE, {}, [&](const pc::Frame& f) {
        gentle.push_back(soften.soften(f.pixels, f.palette));
        exact.push_back(f.palette);
    });
    using C = LabCommand;
    std::deque<pc::LabInput> script;
    for (const C c : {C::next, C::previous, C::next, C::last, C::previous, C::first})
        script.push_back(ScriptedScreen::command(c));
    script.push_back(ScriptedScreen::command(C::next_scene));
    pc::MachineOptions options;
    options.gentle = true;
    const auto shown = lab_on(557, script, options);
    std::vector<long> landed;
    for (const Shown& s : shown) {
        landed.push_back(s.number);
        EXPECT_EQ(s.palette, gentle.at(std::size_t(s.number - 1))) << s.number;
        EXPECT_EQ(s.dac, exact.at(std::size_t(s.number - 1))) << s.number << ": the strip's";
        EXPECT_TRUE(has_line(s, "gentle: the picture's colours softened")) << s.number;
        EXPECT_TRUE(has_line(s, "velmoran --lab --gentle --at ")) << s.number;
    }
    EXPECT_EQ(landed.front(), 557);
    for (const long n : {558L, 795L, 794L, 1L})
        EXPECT_NE(std::find(landed.begin(), landed.end(), n), landed.end()) << n;
    EXPECT_NE(gentle[556], gentle[555]) << "the white flash is softened";
}

// Played, the lab shows every presentation in turn, each the show's own.
TEST(Lab, PlayedItShowsEveryPresentationInTurn) {
    const auto record = golden();
    std::deque<pc::LabInput> script;
    script.push_back(ScriptedScreen::command(LabCommand::faster));
    script.push_back(ScriptedScreen::command(LabCommand::faster));
    script.push_back(ScriptedScreen::command(LabCommand::play));
    for (int i = 0; i < 8; ++i) script.emplace_back(); // beats at 4x, then held at the end
    const auto shown = lab_on(790, script);
    long last = 0;
    for (const Shown& s : shown) {
        ASSERT_EQ(s.line, record[std::size_t(s.number) - 1]);
        ASSERT_TRUE(s.number == last || s.number == last + 1 || last == 0) << s.number;
        last = s.number;
    }
    EXPECT_EQ(last, 795) << "played to the end, where it holds";
}

// The show's clock as the host sees it: each presentation's time.
class Clocked final : public pc::Host {
  public:
    explicit Clocked(std::map<long, double>& times) : times_(times) {}
    pc::Status show(const pc::Frame& frame) override {
        times_[frame.number] = frame.time;
        return {};
    }
    bool real_time() const override { return false; }

  private:
    std::map<long, double>& times_;
};

// What the lab tells the music, with the presentation it had shown last.
class Music final : public pc::Follower {
  public:
    explicit Music(const ScriptedScreen& screen) : screen_(screen) {}
    void pause() override { said("pause"); }
    void resume() override { said("resume"); }
    void seek(double show_seconds) override {
        said("seek");
        calls.back().seconds = show_seconds;
    }
    struct Call {
        std::string what;
        long shown;
        double seconds = 0;
    };
    std::vector<Call> calls;

  private:
    void said(const char* what) {
        calls.push_back({what, screen_.shown.empty() ? 0 : screen_.shown.back().number});
    }
    const ScriptedScreen& screen_;
};

// The music is held while the lab is, and whenever it plays at the show's own rate it goes on
// from the moment shown, and keeps with each presentation after: its time on the show's clock,
// as a play of the show at its rate has it. At another rate, or moved, it is held.
TEST(Lab, TheMusicPlaysWhileTheShowPlaysAtItsRateFromTheMomentShown) {
    using C = LabCommand;
    std::deque<pc::LabInput> script;
    // Past 558, which the show presents two refreshes after the one before.
    for (const C c : {C::play, C::play, C::next_scene, C::next_scene, C::play, C::faster, C::slower,
                      C::play, C::second_back, C::play})
        script.push_back(ScriptedScreen::command(c));
    for (int i = 0; i < 4; ++i) script.emplace_back(); // played on a few beats
    ScriptedScreen screen(std::move(script));
    std::map<long, double> times;
    Music music(screen);
    const long at = 351; // 5 s into the show
    {
        show_recording::ScratchDirectory here(INTRO_PICTURE);
        show_recording::CapturedStdout out;
        run::Run(std::make_unique<Clocked>(times), {}).play(); // at the show's rate
        run::Run run(pc::make_null_host(), {});
        run::Lab lab(run, screen, at, &music);
        EXPECT_EQ(lab.play(), 0);
    }
    std::string said;
    for (std::size_t i = 0; i < music.calls.size(); ++i) {
        const auto& c = music.calls[i];
        if (c.what == "seek") {
            EXPECT_NEAR(c.seconds, times.at(c.shown) - times.at(1), 1e-9) << c.shown;
        } else {
            said += c.what + " ";
        }
        if (c.what == "resume") {
            ASSERT_GT(i, 0U);
            EXPECT_EQ(music.calls[i - 1].what, "seek") << "from the moment shown";
        }
    }
    EXPECT_EQ(said, "pause resume pause resume pause resume pause resume pause ");
    ASSERT_GE(music.calls.size(), 3U);
    EXPECT_EQ(music.calls[1].shown, at);
    EXPECT_NEAR(music.calls[1].seconds, 5.0, 0.02);
}

} // namespace
