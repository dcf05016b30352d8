// The run's settings as both doors check them: the same rules, each door's own names.
#include "intro/run/settings.h"

#include "intro/driver/scenes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Settings for one case; an until of 0 sets no end, since a range from 500 until 0 is not refused
// as empty below.
run::Settings from_to(long from, long until, bool loop = false, bool lab = false) {
    run::Settings s;
    s.from = from;
    s.until = until;
    s.loop = loop;
    s.lab = lab;
    return s;
}

// Each case runs through the check twice, once with each door's names, so a rule that held at one
// door only would fail here.
TEST(RunSettings, TheRulesSayWhatIsWrongInEachDoorsWords) {
    const struct {
        run::Settings settings;
        // Without a value no key is pressed. A key at 10 lets the show run on to 115, still short
        // of a start at 500, so that pair is refused, while a key at 400 with a start at 400
        // passes.
        std::optional<long> key_after;
        const char* program; // the command line's line; "" when the settings go together
        const char* page;
    } cases[] = {
        {from_to(1, 0), {}, "", ""},
        {from_to(400, 400), 400, "", ""},
        {from_to(500, 400),
         {},
         "option '--until' (400) is before '--at' (500): the range would be empty",
         "?until (400) is before '?at=' (500): the range would be empty"},
        {from_to(500, 0), 10,
         "option '--key-after' (10) ends the show after presentation 115, before '--at' (500): "
         "nothing would be shown",
         "?key (10) ends the show after presentation 115, before '?at=' (500): nothing would be "
         "shown"},
        {from_to(5, 0, true),
         {},
         "option '--loop' plays the whole show; leave out '--at' and '--until'",
         "?loop plays the whole show; leave out ?at="},
        {from_to(1, 0, true, true),
         {},
         "options '--loop' and '--lab' both say how the show goes on; choose one",
         "?loop and ?lab both say how the show goes on; choose one"},
    };
    // An empty error means the settings were accepted, so one comparison covers both the good and
    // the refused cases.
    for (const auto& c : cases) {
        EXPECT_EQ(run::check(c.settings, c.key_after, run::command_line_names).error, c.program);
        EXPECT_EQ(run::check(c.settings, c.key_after, run::page_names).error, c.page);
    }
}

// The place is written through the first argument, and only when the text is accepted.
TEST(RunSettings, APlaceIsANumberOrSceneFrameInsideTheShow) {
    long at = 1;
    EXPECT_TRUE(run::set_place(at, "436").ok());
    EXPECT_EQ(at, 436);
    EXPECT_TRUE(run::set_place(at, "1:1").ok());
    EXPECT_EQ(at, intro::scenes_shown[0].first);
    // 0 and 796 lie just outside the show's presentations, 1 to 795.
    for (const char* wrong : {"0", "796", "9:1", "x", ""}) {
        // Set afresh for each text, so a value written by an earlier one cannot hide a change.
        at = 7;
        EXPECT_FALSE(run::set_place(at, wrong).ok()) << wrong;
        EXPECT_EQ(at, 7) << "left as it was: " << wrong;
    }
}

} // namespace
