// The table of keys, and what the doors and the documents take from it.
#include "intro/pc/keys.h"

namespace pc {
namespace {

using enum LabCommand;

// In --help's order: the show's, the lab's, the music's.
constexpr KeyRow rows[] = {
    {.keys = "any key",
     .window = true,
     .terminal = true,
     .page = true,
     .words = "ends the show early, as on the PC (the scenes that test the keyboard end; the "
              "rest, the white flash and the closing text still run); on the page a click or a "
              "tap does the same",
     .help = "Any key ends the show early;"},
    {.keys = "Ctrl-C",
     .window = true,
     .terminal = true,
     .words = "ends the show at once, as closing the window does; the closing text is still "
              "printed, and the run ends with status 130, as SIGINT does",
     .help = "Ctrl-C ends it at once (status 130)."},
    {.keys = "Ctrl-Z",
     .terminal = true,
     .words = "stops the show's whole job with the terminal given back, as the terminal's own "
              "Ctrl-Z does, so that a show started in a list (`cd DIR && velmoran --terminal &`, "
              "then `fg`) stops too; after `fg` the show takes the terminal again"},
    {.keys = "Alt+Enter",
     .window = true,
     .words = "toggles full screen, as F11 does",
     .help = "In the window,\nAlt+Enter or F11 toggles full screen,"},
    {.keys = "F11",
     .window = true,
     .page = true,
     .words = "toggles full screen (on the page, so do a double click and the button under the "
              "screen)"},
    {.keys = "F12 or Print Screen",
     .window = true,
     .words = "saves the screen as it looks as `screenshot-0001.png`, `screenshot-0002.png`, "
              "... in the current directory, the first name not taken: 1600x1200, 4:3 with "
              "square pixels, each pixel of the screen 5x6, as the `.mp4` has it (indexed, the "
              "DAC's palette); the show goes on (Print Screen only where the desktop lets it "
              "through)",
     .help = "F12 saves the screen as it looks (4:3,\n1600x1200) as screenshot-0001.png, ... in "
             "the current directory,"},
    {.keys = "Shift+F12",
     .window = true,
     .words = "saves the frame itself instead, exactly as `--frames` writes it (320x200 "
              "indices, 5:6 pixel aspect); with `--gentle` both keys, and `--frames`, hold the "
              "exact indices in the gentle colours shown",
     .help = "and Shift+F12\nthe frame itself (320x200, as --frames writes it),"},
    {.keys = "Pause",
     .window = true,
     .words = "holds the show and its music until Pause again, two white bars in the picture's "
              "bottom right corner saying so (never in a screenshot); F12 still saves the screen",
     .help = "Pause holds the show until\nPause again,"},
    {.keys = "R",
     .window = true,
     .words = "plays the show again at the closing text, with `--hold`",
     .help = "and with --hold, R at the closing text plays the show again; none of\nthem is a "
             "key of the PC."},

    {.keys = "Space",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = play,
     .words = "plays and pauses"},
    {.keys = "Right or .",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = next,
     .words = "steps to the next presentation"},
    {.keys = "Left or ,",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = previous,
     .words = "steps to the presentation before"},
    {.keys = "Shift+Right",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = second_on,
     .words = "steps a second on (70 presentations)"},
    {.keys = "Shift+Left",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = second_back,
     .words = "steps a second back",
     .on_screen = "Shift+Right Left"},
    {.keys = "PageDown",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = next_scene,
     .words = "goes to the next scene's first frame",
     .on_screen = "PgDn"},
    {.keys = "PageUp",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = previous_scene,
     .words = "goes to the previous scene's first frame",
     .on_screen = "PgUp"},
    {.keys = "Home",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = first,
     .words = "goes to the first presentation"},
    {.keys = "End",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = last,
     .words = "goes to the last presentation"},
    {.keys = "Down",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = next_step,
     .words = "steps through the calls that make the frame (the figure drawn, `text_over`, `p`, "
              "each pass), numbered from 1, each buffer named"},
    {.keys = "Up",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = previous_step,
     .words = "steps back through them"},
    {.keys = "1 to 6",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = toggle_pass,
     .words = "turns `smooth3_bright`, `smooth3_pair`, `smooth5_rise`, `darken`, `blur` and "
              "`reveal_step` off and on from the frame shown, which is drawn again at once as the "
              "changed show has it (the panel says plainly that the show is changed, and where "
              "the pass runs after `p` that the picture presented stays and its step shows the "
              "change); all on again is the exact show",
     .on_screen = "1 to 6"},
    {.keys = "K",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = key,
     .words = "presses the PC's key after the frame shown"},
    {.keys = "[",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = slower,
     .words = "plays slower, down to a frame a second"},
    {.keys = "]",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = faster,
     .words = "plays faster, up to 4x"},
    {.keys = "P",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = palette,
     .words = "shows the palette with a histogram of the indices of the step shown over it"},
    {.keys = "H or ?",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = help,
     .words = "lists the keys",
     .help = "With --lab, H in the window lists the lab's keys.",
     .on_screen = "H"},
    {.keys = "C",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = copy,
     .words = "copies the command that opens the lab where it is (`velmoran --lab --at 5:40`; "
              "the page copies its address), and the panel says what it copied"},
    {.keys = "Esc or q",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = leave,
     .words = "leaves the lab (the page's controls go, and the address with them)"},
    {.keys = "i",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = details,
     .words = "hides or shows the panel's details"},
    {.keys = "o",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = position,
     .words = "shows the position over the picture for a moment"},
    {.keys = "M",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = mute,
     .words = "mutes the music and unmutes it"},
    {.keys = "l",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = mark,
     .words = "marks A, again B (the lab then plays A to B again and again, and says the command "
              "that writes that range, `velmoran --at A --until B --frames DIR` or `--video "
              "FILE`), a third time clears them"},
    {.keys = "d",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = difference,
     .words = "shows what the step changed against the step before in the picture's place "
              "(green brighter, blue darker, black the same; the panel says it is not the show)"},
    {.keys = "z",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = close_look,
     .words = "magnifies the pixels around the pointer in the panel"},
    {.keys = "Ctrl+Left",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = pixel_left,
     .words = "moves the pinned pixel one to the left",
     .on_screen = "Ctrl+arrows"},
    {.keys = "Ctrl+Right",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = pixel_right,
     .words = "moves the pinned pixel one to the right",
     .on_screen = "Ctrl+arrows"},
    {.keys = "Ctrl+Up",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = pixel_up,
     .words = "moves the pinned pixel one up",
     .on_screen = "Ctrl+arrows"},
    {.keys = "Ctrl+Down",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .command = pixel_down,
     .words = "moves the pinned pixel one down",
     .on_screen = "Ctrl+arrows"},
    {.keys = "f",
     .group = KeyGroup::lab,
     .window = true,
     .page = true,
     .words = "full screen, as Alt+Enter and F11"},
    {.keys = "s or F12",
     .group = KeyGroup::lab,
     .window = true,
     .words = "saves a screenshot of the picture as F12 does in the show; with Shift the step "
              "shown, exactly"},
    {.keys = "g",
     .group = KeyGroup::lab,
     .page = true,
     .words = "saves an animated GIF of A to B where both are marked, else of the scene shown, "
              "with the frames and delays `--video` writes"},

    {.keys = "M",
     .group = KeyGroup::music,
     .window = true,
     .terminal = true,
     .page = true,
     .words = "mutes the music and unmutes it, and is then no key of the PC (on the page, with a "
              "soundtrack chosen); Pause and the lab hold the music with the show",
     .help = "With --music, M mutes the music and unmutes it, in the window and in the terminal,\n"
             "and is then no key of the PC; Pause and the lab hold the music with the show.",
     .help_paragraph = true},
};

} // namespace

// The span points at the constant table itself, which has static storage, so it stays valid for
// the whole run and a caller may keep it or pointers to its rows. The rows come in the table's
// order, which keys_help and lab_bindings follow too.
std::span<const KeyRow> key_rows() {
    return rows;
}

// Picks the one of the row's three flags that belongs to the door. The switch has no default, so a
// compiler that warns of unhandled enumerators points here when a Door is added.
bool works_at(const KeyRow& row, Door door) {
    switch (door) {
    case Door::window:
        return row.window;
    case Door::terminal:
        return row.terminal;
    case Door::page:
        return row.page;
    }
    // Reached only by a value that is none of the three enumerators, such as one made by a cast;
    // such a door has no keys. Without this line the function would run off its end with no value,
    // which is undefined.
    return false;
}

// Strings the rows' help words together in table order. The words are pieces of running sentences:
// Alt+Enter's end in a comma and F12's go on from there, so moving a row, or adding one in
// between, changes the sentences as well as the order. Nothing is wrapped here; the line breaks
// inside a piece are the ones written in the table, and a changed piece needs its breaks looked at
// again.
std::string keys_help() {
    std::string out;
    for (const KeyRow& r : rows) {
        // Rows without help words, such as Ctrl-Z and F11, are passed over before the separator is
        // added, so they leave no doubled space behind.
        if (r.help == nullptr) continue;
        // The separator goes before a piece, never after one, so the text starts with none, even
        // if its first row had help_paragraph set. The flag swaps the space for a single line
        // break: the piece begins a new line, with no blank line above it.
        if (!out.empty()) out += r.help_paragraph ? '\n' : ' ';
        out += r.help;
    }
    // The pieces carry no line break at their end, so the last line is closed here, once.
    return out + "\n";
}

// Splits at each " or " first, and looks for a range only when that left a single name, so a list
// with a range inside it is not expanded. The names are copies in the table's order, and
// lab_bindings relies on that order to number the passes.
std::vector<std::string> key_names(const KeyRow& row) {
    std::vector<std::string> names;
    std::string_view rest = row.keys;
    // The spaces are part of both separators, so letters inside a name never split it, and a name
    // may hold a space of its own: "F12 or Print Screen" gives "F12" and "Print Screen".
    constexpr std::string_view or_ = " or ", to = " to ";
    for (;;) {
        const std::size_t at = rest.find(or_);
        // With no separator left, `at` is npos and substr stops at the end of the text, so this
        // same line also takes the last name, or the only one.
        names.emplace_back(rest.substr(0, at));
        // Has to come before the prefix is removed: npos plus the separator's four characters
        // wraps round to 3, which would cut into the last name instead of ending the loop.
        if (at == std::string_view::npos) break;
        // For "Esc or q", `at` is 3, so 3 + 4 = 7 characters go and "q" is left for the next turn.
        rest.remove_prefix(at + or_.size());
    }
    // "1 to 6": each digit of the range.
    if (names.size() == 1 && names[0].size() == 1 + to.size() + 1 &&
        names[0].substr(1, to.size()) == to) {
        // Both ends are copied out before clear() destroys the string they are read from.
        const char from = names[0].front(), until = names[0].back();
        names.clear();
        // The upper end is included, so "1 to 6" gives six names of one character each. A range
        // written backwards would give none.
        for (char c = from; c <= until; ++c) names.emplace_back(1, c);
    }
    return names;
}

// Takes modifiers off the front one at a time until none is left, so they may come in either
// order, and both may be there. Only "Shift+" and "Ctrl+", spelled just so, are known: "Alt+Enter"
// would stay whole as the key.
KeyName split_key(std::string_view name) {
    KeyName k;
    for (;;) {
        // The size must be more than the prefix's six characters, so something is always left to
        // be the key: a bare "Shift+" is kept as it is rather than becoming an empty name.
        if (name.size() > 6 && name.starts_with("Shift+")) {
            k.shift = true;
            name.remove_prefix(6);
        } else if (name.size() > 5 && name.starts_with("Ctrl+")) {
            k.ctrl = true;
            name.remove_prefix(5);
        } else {
            break;
        }
    }
    // Copies what is left into a string of its own, so the result does not depend on the text it
    // was split from; lab_bindings passes names that are gone after each row.
    k.key = name;
    return k;
}

// Flattens the table into one entry for each key, so "Right or ." becomes two entries that send
// the same command. No lab row works in the terminal, so that door gets an empty list.
std::vector<LabBinding> lab_bindings(Door door) {
    std::vector<LabBinding> out;
    for (const KeyRow& r : rows) {
        // Lab rows without a command, such as f, g and "s or F12", are listed for the documents
        // but bind nothing here. The check also guards the reads of *r.command below, which need a
        // value.
        if (r.group != KeyGroup::lab || !r.command || !works_at(r, door)) continue;
        const std::vector<std::string> names = key_names(r);
        for (std::size_t i = 0; i < names.size(); ++i) {
            // A key's place in its row is the pass number: "1" is at index 0 and sends pass 0, "6"
            // sends pass 5. For other commands the place means nothing and the pass stays 0, as
            // for q, the second name of "Esc or q".
            const int pass = *r.command == toggle_pass ? static_cast<int>(i) : 0;
            // The modifiers are part of what tells bindings apart: Right alone sends next, with
            // Shift second_on, with Ctrl pixel_right, and all three have "Right" as their key.
            out.push_back({split_key(names[i]), {*r.command, pass}});
        }
    }
    return out;
}

} // namespace pc
