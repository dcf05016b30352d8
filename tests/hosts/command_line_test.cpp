// The command line: what each option sets, and a usage error for everything else.
#include "intro/hosts/command_line.h"
#include "intro/hosts/host_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Runs the command-line parser in-process on made-up argument lists and checks the variant it
// returns, together with what it printed. Each list goes through parse(), which supplies the
// program name, captures both output streams and hands everything back as one value. The tests
// then take one of two paths: settings, whose fields are compared, or an int, the exit status,
// whose message is compared. Tables of cases hold the input beside the expected outcome, so a new
// option usually means new rows. The last part leaves the command line aside and applies single
// option rows to a small struct, to pin how each kind of value is read.
struct Parsed {
    std::variant<hosts::Settings, int> result;
    std::string out, err;
};

// Takes the list by value because it puts the program name in front and lends out writable
// pointers into the strings. Those strings end with this call, so settings that kept a pointer
// into argv would dangle in the tests.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "velmoran");
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers are taken only after the insert above: a later change to args could move the
    // strings and leave argv pointing at freed memory.
    for (auto& a : args) argv.push_back(a.data());
    // argv ends with a null pointer, as main's does, and argc does not count it: for {"--fps",
    // "0"} argc is 3 and argv has 4 entries.
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto result = hosts::parse_command_line(static_cast<int>(args.size()), argv.data());
    // Both captures are ended before anything is checked, since a capture left open would swallow
    // the output of the test and make the next CaptureStdout fail.
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {result, out, err};
}

TEST(CommandLine, NoOptionsMeanAWindowAtTheVgaRate) {
    Parsed p = parse({});
    const auto* o = std::get_if<hosts::Settings>(&p.result);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->host, nullptr) << "the default hosts";
    EXPECT_EQ(o->machine.fps, pc::refresh_hz);
    // key_after is an optional and has to be empty here. Zero would not do as "not given", because
    // --key-after 0 is a valid request, as the next test shows.
    EXPECT_FALSE(o->machine.key_after);
    EXPECT_EQ(p.err, "");
}

TEST(CommandLine, OptionsTakeTheirValuesSeparateOrAfterAnEqualsSign) {
    Parsed p = parse({"--video", "out.mkv", "--fps=35.5", "--key-after", "0"});
    const auto* o = std::get_if<hosts::Settings>(&p.result);
    ASSERT_NE(o, nullptr) << p.err;
    ASSERT_NE(o->host, nullptr);
    EXPECT_STREQ(o->host->name, "video");
    EXPECT_EQ(o->video.file, "out.mkv");
    // 35.5 has an exact binary form, so comparing with EXPECT_EQ needs no tolerance.
    EXPECT_EQ(o->machine.fps, 35.5);
    EXPECT_EQ(o->machine.key_after, 0);

    // Only the first '=' splits name from value, so "--frames=a=b" gives the directory "a=b".
    p = parse({"--frames=a=b", "--key-after=790"});
    // The pointer refers into p.result, so it is fetched again after each assignment to p; the old
    // one might point at an alternative that is no longer held.
    o = std::get_if<hosts::Settings>(&p.result);
    ASSERT_NE(o, nullptr) << p.err;
    EXPECT_EQ(o->frames.dir, "a=b");
    EXPECT_EQ(o->machine.key_after, 790);

    p = parse({"--fps", "0"});
    o = std::get_if<hosts::Settings>(&p.result);
    ASSERT_NE(o, nullptr) << p.err;
    // Zero is an accepted rate, the lower end of the range; -1 is among the usage errors further
    // down.
    EXPECT_EQ(o->machine.fps, 0.0);
}

// The usual conventions: short forms of --help and --version, "--" ending the options (the
// program takes no operands), and an option that would do nothing with the chosen host.
TEST(CommandLine, FollowsTheCommandLineConventions) {
    // Rows worth keeping as they are: "-V" before "--bogus" shows that the version ends the parse
    // before the unknown option is reached, and "--frames --" shows that an option needing a value
    // takes the next argument even when it is "--". The clash of --fps with --frames is listed in
    // both orders, since it must be found whichever comes first.
    const struct {
        std::vector<std::string> args;
        int status;          // -1: parsed into settings
        std::string out;     // the start of standard output
        std::string message; // the start of the one line on standard error
    } cases[] = {
        {{"-h"}, 0, "Usage: velmoran [OPTION]...\n", ""},
        {{"-V"}, 0, "VELMORAN 1.0.0\n", ""},
        {{"--version"}, 0, "VELMORAN 1.0.0\n", ""},
        {{"-V", "--bogus"}, 0, "VELMORAN 1.0.0\n", ""},
        {{"--"}, -1, "", ""},
        {{"--frames", "d", "--"}, -1, "", ""},
        {{"--frames", "--"}, -1, "", ""}, // "--" as the value an option takes
        {{"--", "x"}, 2, "", "velmoran: unexpected argument 'x' after '--'"},
        {{"--", "--help"}, 2, "", "velmoran: unexpected argument '--help' after '--'"},
        {{"--", "--"}, 2, "", "velmoran: unexpected argument '--' after '--'"},
        {{"--=x"}, 2, "", "velmoran: unknown option '--=x'"},
        {{"-hV"}, 2, "", "velmoran: unknown option '-hV'"},
        {{"-h=1"}, 2, "", "velmoran: unknown option '-h=1'"},
        {{"-v"}, 2, "", "velmoran: unknown option '-v'"},
        {{"--frames", "d", "--fps", "10"},
         2,
         "",
         "velmoran: option '--fps' has no effect with '--frames', which writes every frame"},
        {{"--fps=0", "--frames=d"},
         2,
         "",
         "velmoran: option '--fps' has no effect with '--frames'"},
        {{"--video", "v.mkv", "--fps", "35"}, -1, "", ""}, // the video's timestamps
        {{"--terminal", "--fps", "35"}, -1, "", ""},
    };
    for (const auto& c : cases) {
        // The rows have no names, so the printed argument list identifies the one that failed.
        const std::string what = ::testing::PrintToString(c.args);
        Parsed p = parse(c.args);
        if (c.status < 0) {
            EXPECT_TRUE(std::holds_alternative<hosts::Settings>(p.result)) << what << p.err;
        } else {
            // An ASSERT, because std::get<int> on the next line throws when the variant holds
            // settings.
            ASSERT_TRUE(std::holds_alternative<int>(p.result)) << what;
            EXPECT_EQ(std::get<int>(p.result), c.status) << what;
        }
        // Only the beginning is compared, so the help text can grow without touching the rows; an
        // empty expectation matches whatever was printed.
        EXPECT_TRUE(p.out.starts_with(c.out)) << what << "\n" << p.out;
        // An empty message needs a comparison of its own: starts_with("") is true for any text,
        // while these rows require standard error to be silent.
        if (c.message.empty()) {
            EXPECT_EQ(p.err, "") << what;
        } else {
            EXPECT_TRUE(p.err.starts_with(c.message)) << what << "\n" << p.err;
            // Two newlines: one ends the message and one ends the "Try 'velmoran --help'" hint. A
            // message that wrapped onto a second line would make it three.
            EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 2) << "one line and the hint";
        }
    }
    EXPECT_NE(parse({"-h"}).out.find("  -h, --help "), std::string::npos);
    EXPECT_NE(parse({"-h"}).out.find("  -V, --version "), std::string::npos);
}

TEST(CommandLine, TheVideoOptionsComeInAnyOrder) {
    // The second row puts --force and --scale ahead of --video. Whether an option suits the host
    // can therefore be judged only once the whole line has been read, not as each option arrives.
    const struct {
        std::vector<std::string> args;
        bool force;
        // Zero in both means that --scale was not given. "native" is stored as 1 and 1, and "8x3"
        // as 8 for x and 3 for y.
        int scale_x, scale_y;
    } cases[] = {
        {{"--video", "v.mkv"}, false, 0, 0},
        {{"--force", "--scale=native", "--video", "v.mkv"}, true, 1, 1},
        {{"--video=v.mkv", "--scale", "8x3"}, false, 8, 3},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        const auto* o = std::get_if<hosts::Settings>(&p.result);
        ASSERT_NE(o, nullptr) << p.err;
        ASSERT_NE(o->host, nullptr);
        EXPECT_STREQ(o->host->name, "video");
        EXPECT_EQ(o->video.file, "v.mkv");
        EXPECT_EQ(o->video.force, c.force);
        EXPECT_EQ(o->video.scale_x, c.scale_x);
        EXPECT_EQ(o->video.scale_y, c.scale_y);
    }
}

// --window alone or with its size; the window's options with it or with the default hosts.
TEST(CommandLine, TheWindowsOptions) {
    // The value of --window is optional: in "--window --fps 30" the next argument is an option, so
    // it is not taken as a size and the width and height stay 0, while in "--window 1280x960" it
    // is.
    const struct {
        std::vector<std::string> args;
        bool window_host;
        // Zero stands for "not given" in all three. A size leaves the scale at 0 and a scale
        // leaves the size at 0; giving both is a usage error.
        int width, height, scale;
    } cases[] = {
        {{"--window"}, true, 0, 0, 0},
        {{"--window", "--fps", "30"}, true, 0, 0, 0},
        {{"--window", "1280x960"}, true, 1280, 960, 0},
        {{"--window=640x400", "--integer-scale"}, true, 640, 400, 0},
        {{"--window-scale", "3"}, false, 0, 0, 3},
        {{"--fullscreen", "--window", "--window-scale=2"}, true, 0, 0, 2},
        {{"--aspect", "square", "--pace", "display", "--vsync", "off", "--renderer", "software"},
         false,
         0,
         0,
         0},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        const auto* o = std::get_if<hosts::Settings>(&p.result);
        ASSERT_NE(o, nullptr) << p.err;
        // The host stays null when no option picks one, so the null test must come before the name
        // is read. The string_view makes this a comparison of text rather than of pointers.
        EXPECT_EQ(o->host != nullptr && std::string_view(o->host->name) == "window", c.window_host);
        EXPECT_EQ(o->window.width, c.width);
        EXPECT_EQ(o->window.height, c.height);
        EXPECT_EQ(o->window.scale, c.scale);
    }
    // The settings are copied out of the temporary, so they stay valid after this statement. If
    // the parse were refused, std::get would throw and the test would fail there.
    const auto o = std::get<hosts::Settings>(
        parse({"--aspect", "square", "--pace", "display", "--vsync", "off", "--renderer", "gl",
               "--fullscreen", "--integer-scale", "--hold"})
            .result);
    EXPECT_TRUE(o.window.square && o.window.pace_display && !o.window.vsync &&
                o.window.fullscreen && o.run.hold);
    // The bare --integer-scale above is followed by --hold, which is not taken as its value, so it
    // means rows.
    EXPECT_EQ(o.window.integer_scale, hosts::IntegerScale::rows);
    EXPECT_EQ(o.window.renderer, "gl");
    const auto d = std::get<hosts::Settings>(parse({}).result);
    // The other side of the check above: with no options each of these switches has the opposite
    // value. Note that vsync is the one that starts out on, so its option is tested by turning it
    // off.
    EXPECT_TRUE(!d.window.square && !d.window.pace_display && d.window.vsync &&
                !d.window.fullscreen && !d.run.hold && d.window.renderer.empty());
    EXPECT_EQ(d.window.integer_scale, hosts::IntegerScale::off);
    // The integer scale's value may follow or be left out.
    for (const auto& [args, scale] :
         {std::pair{std::vector<std::string>{"--integer-scale", "both"}, hosts::IntegerScale::both},
          {{"--integer-scale=rows"}, hosts::IntegerScale::rows},
          {{"--integer-scale", "--window"}, hosts::IntegerScale::rows}}) {
        // The third row has another option right after --integer-scale. It must be parsed as that
        // option and leave the scale at rows, or the window request would be lost.
        Parsed p = parse(args);
        const auto* s = std::get_if<hosts::Settings>(&p.result);
        ASSERT_NE(s, nullptr) << p.err;
        EXPECT_EQ(s->window.integer_scale, scale) << args[0];
    }
}

// The terminal's options with the default hosts: fine where the terminal would play, refused
// where there is a display and the show would play in a window.
TEST(CommandLine, TerminalOptionsWithADisplayAreRefused) {
    const char* display = std::getenv("DISPLAY");
    // The values are copied into strings at once, because the pointers getenv returns may stop
    // being valid when the environment is changed below.
    const std::string saved = display == nullptr ? "" : display;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const std::string saved_wayland = wayland == nullptr ? "" : wayland;
    // These are cleared so that DISPLAY alone decides between terminal and window in the checks
    // that follow, whatever desktop the test is run from.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    // With no display the default host would be the terminal, so a terminal option is accepted
    // without --terminal.
    EXPECT_TRUE(std::holds_alternative<hosts::Settings>(parse({"--draw", "sixel"}).result));
    setenv("DISPLAY", ":99", 1);
    // The result is kept and checked only after the environment is put back: a failing ASSERT
    // returns from the test at once and would leave the made-up display to the tests that follow
    // in this process.
    Parsed p = parse({"--draw", "sixel"});
    EXPECT_TRUE(
        std::holds_alternative<hosts::Settings>(parse({"--terminal", "--draw", "sixel"}).result));
    // An empty copy stands for a variable that was not set, so it is removed again rather than set
    // to an empty text.
    if (saved.empty()) {
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", saved.c_str(), 1);
    }
    if (!saved_wayland.empty()) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
    ASSERT_TRUE(std::holds_alternative<int>(p.result));
    EXPECT_EQ(std::get<int>(p.result), 2);
    EXPECT_TRUE(
        p.err.starts_with("velmoran: option '--draw' goes with '--terminal'; without it the "
                          "show plays in the window here\n"))
        << p.err;
}

// As a screensaver: the spellings its daemon and older hacks use, each picking the window
// (never the terminal after it), with the window's id as given, in hex or decimal.
TEST(CommandLine, TheScreensaversOptions) {
    const struct {
        std::vector<std::string> args;
        // Zero means no id was given, as with --root alone. That works because 0 is refused as a
        // value of --window-id. The hex and decimal rows name the same window: 0x1a00004 is
        // 27262980. The last row is the largest id taken; 0x20000000 is refused in the table of
        // usage errors.
        unsigned long window_id;
    } cases[] = {
        {{"--root"}, 0},
        {{"-root"}, 0},
        {{"-window-id", "0x1a00004"}, 0x1a00004},
        {{"--window-id=0X1A00004"}, 0x1a00004},
        {{"--root", "--window-id", "27262980"}, 27262980}, // xscreensaver-settings' preview
        {{"--window", "-root", "--fps", "35"}, 0},
        {{"-window-id", "0x1fffffff"}, 0x1fffffff},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        const auto* o = std::get_if<hosts::Settings>(&p.result);
        ASSERT_NE(o, nullptr) << c.args[0] << ": " << p.err;
        ASSERT_NE(o->host, nullptr) << c.args[0];
        EXPECT_EQ(std::string_view(o->host->name), "window");
        EXPECT_TRUE(o->run.saver);
        EXPECT_EQ(o->window.window_id, c.window_id);
    }
    // The saver flag comes from the screensaver spellings, not from the window host itself.
    EXPECT_FALSE(std::get<hosts::Settings>(parse({"--window"}).result).run.saver);
    EXPECT_NE(parse({"-h"}).out.find("  -root, --root "), std::string::npos);
}

TEST(CommandLine, HelpAndVersionPrintAndEndWithStatusZero) {
    for (const char* option : {"--help", "--version"}) {
        // The unknown option after it would be a usage error with status 2. Status 0 and a silent
        // standard error show that the parse ended at the first option.
        Parsed p = parse({option, "--no-such-option"});
        ASSERT_TRUE(std::holds_alternative<int>(p.result)) << option;
        EXPECT_EQ(std::get<int>(p.result), 0) << option;
        EXPECT_NE(p.out, "") << option;
        EXPECT_EQ(p.err, "") << option;
    }
    EXPECT_NE(parse({"--help"}).out.find("--frames DIR"), std::string::npos);
}

TEST(CommandLine, UsageErrorsNameWhatIsWrongAndEndWithStatusTwo) {
    // Some rows are refused for one value alone, others for a combination. Numbers are tried at
    // the edges: "1e999" is too large for a double, "1e-320" is below its normal range, and the
    // twenty nines do not fit a 64-bit integer. Combinations appear with the options in different
    // orders, and the message is expected to name the option at fault either way.
    const struct {
        std::vector<std::string> args;
        // The text after "velmoran: ", which may stop early: a row needs only enough words to tell
        // its error from the others.
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-f"}, "unknown option '-f'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--fps"}, "option '--fps' needs a value"},
        {{"--frames"}, "option '--frames' needs a value"},
        {{"--key-after"}, "option '--key-after' needs a value"},
        {{"--frames="}, "option '--frames' needs a directory"},
        {{"--help=yes"}, "option '--help' takes no value"},
        {{"--version=2"}, "option '--version' takes no value"},
        {{"--fps", "fast"}, "invalid value 'fast' for '--fps'"},
        {{"--fps", "-1"}, "invalid value '-1' for '--fps'"},
        {{"--fps", "inf"}, "invalid value 'inf' for '--fps'"},
        {{"--fps", "nan"}, "invalid value 'nan' for '--fps'"},
        {{"--fps", "1e999"}, "invalid value '1e999' for '--fps'"},
        {{"--fps", "1e-320"}, "invalid value '1e-320' for '--fps'"},
        {{"--fps=70hz"}, "invalid value '70hz' for '--fps'"},
        {{"--fps="}, "invalid value '' for '--fps'"},
        {{"--key-after", "1.5"}, "invalid value '1.5' for '--key-after'"},
        {{"--key-after", "-3"}, "invalid value '-3' for '--key-after'"},
        {{"--key-after", "99999999999999999999"},
         "invalid value '99999999999999999999' for '--key-after'"},
        {{"--frames", "d", "--fps"}, "option '--fps' needs a value"},
        {{"--window=x"}, "invalid value 'x' for '--window': expected WxH"},
        {{"--window", "640"}, "invalid value '640' for '--window'"},
        {{"--window", "100x100"},
         "invalid value '100x100' for '--window': expected WxH, such as 1280x960, from 160x120 "
         "to 16384x16384"},
        {{"--window", "20000x900"}, "invalid value '20000x900' for '--window'"},
        {{"--window", "800x600", "--window-scale", "2"},
         "options '--window WxH' and '--window-scale N' both"},
        {{"--window-scale", "0"}, "invalid value '0' for '--window-scale': expected N from 1"},
        {{"--window-scale", "9"}, "invalid value '9' for '--window-scale'"},
        {{"--window-scale", "2x2"}, "invalid value '2x2' for '--window-scale'"},
        {{"--frames", "d", "--window-scale", "2"}, "option '--window-scale' goes with '--window'"},
        {{"--video", "v.mkv", "--window-scale", "2"},
         "option '--window-scale' goes with '--window'"},
        {{"--frames", "d", "--draw", "half"}, "option '--draw' goes with '--terminal'"},
        {{"--window", "--draw", "half"}, "option '--draw' goes with '--terminal'"},
        {{"--force", "--fullscreen", "--video", "v.mkv"}, "option '--fullscreen' goes with"},
        {{"--terminal", "--fullscreen"}, "option '--fullscreen' goes with '--window'"},
        {{"--video", "v.mkv", "--integer-scale"}, "option '--integer-scale' goes with '--window'"},
        {{"--integer-scale=square"}, "invalid value 'square' for '--integer-scale': expected rows"},
        {{"--frames", "d", "--hold"}, "option '--hold' goes with '--window'"},
        {{"--window", "--draw", "half"}, "option '--draw' goes with '--terminal'"},
        {{"--frames", "d", "--draw", "half"}, "option '--draw' goes with '--terminal'"},
        {{"--aspect", "wide"}, "invalid value 'wide' for '--aspect'"},
        {{"--pace", "fast"}, "invalid value 'fast' for '--pace'"},
        {{"--vsync", "maybe"}, "invalid value 'maybe' for '--vsync'"},
        {{"--renderer="}, "invalid value '' for '--renderer'"},
        {{"--frames", "d", "--window"}, "options '--frames' and '--window' pick different hosts"},
        {{"--video="}, "option '--video' needs a file name"},
        {{"--force=yes", "--video", "v.mkv"}, "option '--force' takes no value"},
        {{"--scale", "5x6"}, "option '--scale' goes with '--video'"},
        {{"--scale", "2"},
         "invalid value '2' for '--scale': expected 'native' or AxB (5x6); a "
         "window N times 320x240 is --window-scale N"},
        {{"--frames", "d", "--force"}, "option '--force' goes with '--video'"},
        {{"--video", "v.GIF", "--music", "m.ogg"},
         "option '--music' goes with a video (.mkv, .mov or .mp4), not with a .gif picture, "
         "which has no sound"},
        {{"--music", "m.ogg", "--video", "v.webp"},
         "option '--music' goes with a video (.mkv, .mov or .mp4), not with a .webp picture"},
        {{"--video", "v.mp4", "--scale", "5"}, "invalid value '5' for '--scale'"},
        {{"--video", "v.mp4", "--scale", "0x1"}, "invalid value '0x1' for '--scale'"},
        {{"--video", "v.mp4", "--scale", "9x1"}, "invalid value '9x1' for '--scale'"},
        {{"--video", "v.mp4", "--scale", "2x-2"}, "invalid value '2x-2' for '--scale'"},
        {{"--video", "v.mp4", "--scale", "2x2x2"}, "invalid value '2x2x2' for '--scale'"},
        {{"--video", "v.mp4", "--scale", "x"}, "invalid value 'x' for '--scale'"},
        {{"--root=yes"}, "option '--root' takes no value"},
        {{"-root=yes"}, "unknown option '-root=yes'"},
        {{"-window-id"}, "option '--window-id' needs a value"},
        {{"-window-id", "0"}, "invalid value '0' for '--window-id': expected an X window's id"},
        {{"--window-id", "0x"}, "invalid value '0x' for '--window-id'"},
        {{"--window-id", "-5"}, "invalid value '-5' for '--window-id'"},
        {{"--window-id", "0x20000000"}, "invalid value '0x20000000' for '--window-id'"},
        {{"--window-id", "12ab"}, "invalid value '12ab' for '--window-id'"},
        {{"-fullscreen"}, "unknown option '-fullscreen'"},
        {{"--frames", "d", "--root"}, "option '--root' goes with '--window'"},
        {{"--terminal", "-window-id", "5"}, "option '--window-id' goes with '--window'"},
        {{"--root", "--window", "800x600"},
         "options '--root' and '--window-id' draw on a window of the size it has"},
        {{"--root", "--fullscreen"}, "options '--root' and '--window-id' draw on a window"},
        {{"--root", "--lab"}, "option '--lab' takes keys and the mouse"},
        {{"--lab", "--loop"}, "options '--loop' and '--lab' both say how the show goes on"},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        ASSERT_TRUE(std::holds_alternative<int>(p.result)) << c.message;
        EXPECT_EQ(std::get<int>(p.result), 2) << c.message;
        // Usage errors go to standard error alone, so a script reading standard output gets
        // nothing from a refused command.
        EXPECT_EQ(p.out, "");
        // Were there no newline, find would give npos and this would be the whole text; the
        // comparison of the rest below would then get an empty string and fail, not throw.
        std::string first_line = p.err.substr(0, p.err.find('\n'));
        EXPECT_TRUE(first_line.starts_with("velmoran: " + c.message))
            << "expected: " << c.message << "\ngot: " << first_line;
        // The rest is compared exactly, so the message must be one line and the hint must be the
        // last thing printed.
        EXPECT_EQ(p.err.substr(first_line.size()),
                  "\nTry 'velmoran --help' for more information.\n");
    }
}

} // namespace

namespace {

// The kinds of option row on a settings of the test's own: each takes what it says, and
// refuses the rest with the row's words, leaving the setting as it was.
struct Some {
    // The starting values are ones that no row can store: --n takes 1 to 8, --x takes 0 to 200,
    // and a choice is stored as 0 or 1. A refused value that was written all the same would show.
    long n = -1;
    double x = -1;
    int which = -1;
    std::string name = "unset";
    bool on = false;
};

// The cases below refer to these rows by position, so a new row belongs at the end. A choice
// reaches its function as an index into "a|b", 0 for a and 1 for b, while the text and flag rows
// name the member to set directly. --x gives no lower limit, yet -1 is refused and 0 is taken.
constexpr component::Option<Some> kinds[] = {
    {.name = "--n",
     .kind = component::Kind::whole,
     .expected = "N from 1 to 8",
     .least = 1,
     .most = 8,
     .whole = [](Some& s, long n) { s.n = n; }},
    {.name = "--x",
     .kind = component::Kind::number,
     .expected = "a number",
     .most = 200,
     .number = [](Some& s, double x) { s.x = x; }},
    {.name = "--which",
     .kind = component::Kind::choice,
     .value_optional = true,
     .expected = "a or b",
     .choices = "a|b",
     .choice = [](Some& s, int which) { s.which = which; }},
    {.name = "--name", .kind = component::Kind::text, .expected = "a name", .text = &Some::name},
    {.name = "--on", .flag = &Some::on},
};

TEST(OptionRows, EachKindTakesItsValuesAndRefusesTheRestInTheRowsWords) {
    const struct {
        // An index into kinds: 0 is --n, 1 is --x, 2 is --which, 3 is --name and 4 is --on.
        int row;
        const char* value;
        bool taken;
    } cases[] = {
        {0, "1", true},    {0, "8", true},    {0, "0", false},   {0, "9", false},
        {0, "2.5", false}, {0, "+3", false},  {0, " 3", false},  {0, "", false},
        {1, "0", true},    {1, "200", true},  {1, "12.5", true}, {1, "200.5", false},
        {1, "-1", false},  {1, "inf", false}, {1, "nan", false}, {1, "1x", false},
        {2, "a", true},    {2, "b", true},    {2, "", true},     {2, "c", false},
        {2, "a|b", false}, {3, "x", true},    {3, "", false},    {4, "", true},
    };
    for (const auto& c : cases) {
        // A fresh struct for each case, so that a value taken earlier cannot hide a write by a
        // refused one.
        Some s;
        const pc::Status status = component::apply(kinds[c.row], s, c.value);
        EXPECT_EQ(status.ok(), c.taken) << kinds[c.row].name << " '" << c.value << "'";
        if (!c.taken) {
            // The error is "expected " followed by the row's own words, so for --n with "9" it is
            // "expected N from 1 to 8". The option's name and the bad value are not part of it.
            EXPECT_EQ(status.error, std::string("expected ") + kinds[c.row].expected);
            EXPECT_EQ(s.n, -1);
            EXPECT_EQ(s.x, -1);
            EXPECT_EQ(s.which, -1);
            EXPECT_EQ(s.name, "unset");
        }
    }
    Some s;
    ASSERT_TRUE(component::apply(kinds[2], s, "").ok());
    // The index was -1 before, so 0 shows that the empty value was stored as a choice and not
    // merely accepted.
    EXPECT_EQ(s.which, 0) << "left out, the first choice";
    ASSERT_TRUE(component::apply(kinds[4], s, "").ok());
    EXPECT_TRUE(s.on);
}

} // namespace
