// The keys of every door in one table: where each works, the lab's command it sends, and its
// words. --help's keys, the README's and the manual's, the window's lab and the page's lab are
// made from it.
#pragma once

#include "intro/pc/lab_screen.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Where a key belongs: the show, the lab (--lab) or the music (--music).
enum class KeyGroup { show, lab, music };

// Where the show is watched and keys are pressed.
enum class Door { window, terminal, page };

// One key, or a few that do the same, declared with designated initialisers.
struct KeyRow {
    // The keys as the documents name them, "Esc or q", "1 to 6": a modifier goes before its
    // key ("Shift+Right"), the rest as SDL names them but Esc.
    const char* keys;
    KeyGroup group = KeyGroup::show;
    bool window = false, terminal = false, page = false; // the doors where it works
    std::optional<LabCommand> command = std::nullopt;    // what it asks of the lab, if anything
    // What it does, as the README's table and the manual say it (`x`: a name to type).
    const char* words = "";
    // Its words in --help, broken into lines where --help breaks them, or none.
    const char* help = nullptr;
    bool help_paragraph = false; // its --help words start a paragraph of their own
    // How the lab's H screen names it, where that is not its keys.
    const char* on_screen = nullptr;
};

std::span<const KeyRow> key_rows();

// Whether the row's keys work at `door`.
bool works_at(const KeyRow& row, Door door);

// The paragraphs of --help that say the keys.
std::string keys_help();

// Each key of a row: "Esc or q" is Esc and q, "1 to 6" each of 1 to 6.
std::vector<std::string> key_names(const KeyRow& row);

// A key of the lab as the table names it ("Shift+Right"), the modifiers apart.
struct KeyName {
    std::string key; // "Right"
    bool shift = false, ctrl = false;
};
KeyName split_key(std::string_view name);

// What a key sends the lab: its command, and for toggle_pass the kind of pass (0 to 5).
struct LabKey {
    LabCommand command;
    int pass = 0;
};
// The lab's keys at a door (the window or the page), each with what it sends.
struct LabBinding {
    KeyName key;
    LabKey sends;
};
std::vector<LabBinding> lab_bindings(Door door);

} // namespace pc
