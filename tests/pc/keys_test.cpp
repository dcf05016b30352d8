// The table of keys: --help's paragraphs as they have always read, a key for every command of
// the lab at both its doors, no key doing two things at a door, and the names split as the
// documents say them.
#include "intro/pc/keys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// These tests pin the key table from both sides and share no state, so they can run in any order.
// The help text is compared byte for byte, and the lab's bindings are checked against its
// commands. The clash test passes each row's text through key_names and then split_key, so it is
// only as good as those two, which the last test pins by example.
TEST(Keys, HelpSaysThemInItsOwnWords) {
    EXPECT_EQ(pc::keys_help(),
              "Any key ends the show early; Ctrl-C ends it at once (status 130). In the window,\n"
              "Alt+Enter or F11 toggles full screen, F12 saves the screen as it looks (4:3,\n"
              "1600x1200) as screenshot-0001.png, ... in the current directory, and Shift+F12\n"
              "the frame itself (320x200, as --frames writes it), Pause holds the show until\n"
              "Pause again, and with --hold, R at the closing text plays the show again; none of\n"
              "them is a key of the PC. With --lab, H in the window lists the lab's keys.\n"
              "With --music, M mutes the music and unmutes it, in the window and in the terminal,\n"
              "and is then no key of the PC; Pause and the lab hold the music with the show.\n");
}

TEST(Keys, EveryLabCommandHasAKeyInTheWindowAndOnThePage) {
    for (const pc::Door door : {pc::Door::window, pc::Door::page}) {
        std::set<int> commands, passes;
        for (const pc::LabBinding& b : pc::lab_bindings(door)) {
            commands.insert(static_cast<int>(b.sends.command));
            if (b.sends.command == pc::LabCommand::toggle_pass) passes.insert(b.sends.pass);
        }
        // A command numbered past last_lab_command would go unchecked, and a gap in the numbering
        // would fail here as a command without a key.
        for (int c = 0; c <= static_cast<int>(pc::last_lab_command); ++c)
            EXPECT_TRUE(commands.contains(c))
                << "no key for the lab's command " << c << " at door " << static_cast<int>(door);
        // Equality fails on an extra pass as well as a missing one; two keys for the same pass
        // merge in the set and are allowed.
        EXPECT_EQ(passes, (std::set<int>{0, 1, 2, 3, 4, 5}));
    }
}

TEST(Keys, NoKeyDoesTwoThingsAtADoor) {
    for (const auto group : {pc::KeyGroup::show, pc::KeyGroup::lab, pc::KeyGroup::music})
        for (const pc::Door door : {pc::Door::window, pc::Door::terminal, pc::Door::page}) {
            // Starts empty for each group and door, so one key may serve two groups. Shift and
            // Ctrl are part of the entry: F12 and Shift+F12 do not clash.
            std::map<std::tuple<std::string, bool, bool>, std::string> seen;
            for (const pc::KeyRow& r : pc::key_rows()) {
                if (r.group != group || !pc::works_at(r, door)) continue;
                for (const std::string& name : pc::key_names(r)) {
                    const pc::KeyName k = pc::split_key(name);
                    // On a duplicate, emplace keeps the earlier entry, so at->second names the row
                    // that had the key first.
                    const auto [at, added] =
                        seen.emplace(std::tuple{k.key, k.shift, k.ctrl}, r.keys);
                    EXPECT_TRUE(added) << name << " is both '" << at->second << "' and '" << r.keys
                                       << "' at door " << static_cast<int>(door);
                }
            }
        }
}

TEST(Keys, NamesSplitAsTheDocumentsSayThem) {
    const struct {
        const char* keys;
        std::vector<std::string> names;
    } cases[] = {
        {"Esc or q", {"Esc", "q"}},
        {"Right or .", {"Right", "."}},
        {"Left or ,", {"Left", ","}},
        {"1 to 6", {"1", "2", "3", "4", "5", "6"}},
        {"F12 or Print Screen", {"F12", "Print Screen"}},
        {"any key", {"any key"}},
    };
    // Only the keys text is set, so the split must depend on nothing else in the row.
    for (const auto& c : cases) EXPECT_EQ(pc::key_names({.keys = c.keys}), c.names) << c.keys;
    const pc::KeyName k = pc::split_key("Ctrl+Shift+Right");
    EXPECT_EQ(std::tuple(k.key, k.shift, k.ctrl), std::tuple(std::string("Right"), true, true));
    EXPECT_EQ(pc::split_key("Shift+").key, "Shift+"); // no key after it: the name itself
}

} // namespace
