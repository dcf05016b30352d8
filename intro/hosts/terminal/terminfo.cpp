// Reads one terminal type's entry from the terminal database and lets it go again.
#include "intro/hosts/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

namespace hosts::terminfo {

std::optional<int> colours(const std::string& term) {
    if (term.empty()) return std::nullopt;
    TERMINAL* const previous = cur_term;
    int error = 0;
    // The descriptor is only asked for its size, which is not wanted here.
    if (setupterm(term.c_str(), -1, &error) != OK) {
        set_curterm(previous);
        return std::nullopt;
    }
    char name[] = "colors";
    const int n = tigetnum(name); // -1: absent, -2: not a number
    del_curterm(set_curterm(previous));
    return n > 0 ? n : 0;
}

} // namespace hosts::terminfo
