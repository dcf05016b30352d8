// How a run goes, whichever door opened it (the command line, the page): where the show starts
// and ends, whether it plays again and again, as a screensaver or in the lab, and what it
// shows. Both doors set and check it with the same code. A host draws what of it it shows (the
// window: the lab's screen, the closing text held, a screensaver's window); the run offers every
// host the closing text, and one that keeps it on its screen (the window with --hold) holds it.
#pragma once

#include "intro/driver/content.h"
#include "intro/pc/machine.h"
#include "intro/pc/status.h"

#include <optional>
#include <string>
#include <string_view>

namespace run {

struct Settings {
    long from = 1;      // --at: the first presentation shown
    long until = 0;     // --until: the last one shown; 0: to the end
    bool loop = false;  // --loop: the show again and again
    bool lab = false;   // --lab: the show paused, to step, seek and look inside
    bool saver = false; // --root, --window-id: again and again; SIGTERM ends it quietly
    bool hold = false;  // --hold: the closing text held on the screen until the viewer is done
    intro::Content content = intro::original_content();
    std::string remix; // --remix FILE: where `content` came from, for the lab's copied command
};

// What a door calls the settings in its messages.
struct Names {
    const char* at;           // "'--at'"
    const char* until;        // "option '--until'"
    const char* loop;         // "option '--loop'"
    const char* range;        // what the loop asks to leave out: "'--at' and '--until'"
    const char* loop_and_lab; // "options '--loop' and '--lab'"
    const char* key_after;    // "option '--key-after'"
};
inline constexpr Names command_line_names{"'--at'",
                                          "option '--until'",
                                          "option '--loop'",
                                          "'--at' and '--until'",
                                          "options '--loop' and '--lab'",
                                          "option '--key-after'"};
inline constexpr Names page_names{"'?at='", "?until", "?loop", "?at=", "?loop and ?lab", "?key"};

// A place in the show as --at and --until take it: "436" or "5:40"; fails with why not.
pc::Status set_place(long& into, std::string_view text);

// What the settings say together, with the key the machine presses after presentation
// `key_after` (if any), or the one line that says why they cannot go together.
pc::Status check(const Settings& settings, std::optional<long> key_after, const Names& names);

// The machine of the run's plays: `machine` (--fps, --key-after) shown the run's range.
pc::MachineOptions machine_for(const Settings& settings, pc::MachineOptions machine);

} // namespace run
