// The lab's keys in the window, as SDL gives them, held with Shift and Ctrl or not: what the
// table of keys says each sends, and every key the table names one SDL knows.
#include "intro/hosts/window/lab_window.h"
#include "intro/pc/keys.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pc::LabCommand;

TEST(LabKeys, TheWindowSendsWhatTheTableSays) {
    const struct {
        SDL_Keycode sym;
        Uint16 mod;
        std::vector<LabCommand> sent;
        std::vector<int> passes;
    } cases[] = {
        {SDLK_RIGHT, KMOD_NONE, {LabCommand::next}, {}},
        {SDLK_RIGHT, KMOD_LSHIFT, {LabCommand::second_on}, {}},
        {SDLK_RIGHT, KMOD_RCTRL, {LabCommand::pixel_right}, {}},
        {SDLK_RIGHT, KMOD_LCTRL | KMOD_LSHIFT, {LabCommand::pixel_right}, {}},
        {SDLK_DOWN, KMOD_LSHIFT, {LabCommand::next_step}, {}},
        {SDLK_COMMA, KMOD_NONE, {LabCommand::previous}, {}},
        {SDLK_PAGEUP, KMOD_NONE, {LabCommand::previous_scene}, {}},
        {SDLK_ESCAPE, KMOD_NONE, {LabCommand::leave}, {}},
        {SDLK_SPACE, KMOD_LCTRL, {LabCommand::play}, {}},
        {SDLK_k, KMOD_LSHIFT, {LabCommand::key}, {}},
        {SDLK_SLASH, KMOD_LSHIFT, {LabCommand::help}, {}}, // ? on a US keyboard
        {SDLK_SLASH, KMOD_NONE, {}, {}},
        {SDLK_1, KMOD_NONE, {LabCommand::toggle_pass}, {0}},
        {SDLK_6, KMOD_NONE, {LabCommand::toggle_pass}, {5}},
        {SDLK_7, KMOD_NONE, {}, {}},
        {SDLK_a, KMOD_NONE, {}, {}},
        {SDLK_f, KMOD_NONE, {}, {}}, // the window's own: full screen
    };
    for (const auto& c : cases) {
        pc::LabInput input;
        SDL_Keysym key{};
        key.sym = c.sym;
        key.mod = c.mod;
        EXPECT_EQ(hosts::lab_command(key, input), !c.sent.empty()) << SDL_GetKeyName(c.sym);
        EXPECT_EQ(input.commands, c.sent) << SDL_GetKeyName(c.sym) << " with " << c.mod;
        EXPECT_EQ(input.passes, c.passes) << SDL_GetKeyName(c.sym);
    }
    for (const pc::KeyRow& r : pc::key_rows()) {
        if (r.group != pc::KeyGroup::lab || !r.window) continue;
        for (const std::string& name : pc::key_names(r))
            EXPECT_NE(hosts::sdl_key(pc::split_key(name).key), SDLK_UNKNOWN)
                << "SDL knows no key '" << name << "'";
    }
}

} // namespace
