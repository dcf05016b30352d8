// The terminal's options: what each says in --help and what it sets.
#include "intro/hosts/terminal/options.h"

#include "intro/hosts/terminal/cells.h"

namespace hosts {
namespace {

// Checks the word at parsing time but keeps it as text: open_terminal calls drawing_named on it
// again to get the Drawing for the Painter. A refused word leaves s.draw as it was.
pc::Status set_draw(TerminalSettings& s, std::string_view value) {
    // The words in this message are written out by hand, as they are in the help of --draw, so a
    // drawing added to drawing_named has to be added in both places.
    if (!cells::drawing_named(value)) return pc::failed("expected half, sextant, sixel or kitty");
    s.draw = std::string(value);
    return {};
}

constexpr Option<TerminalSettings> options[] = {
    {.name = "--draw",
     .value = "HOW",
     .help = "in the terminal, draw with half blocks (half, the default), sextants\n"
             "(sextant, the default where the terminal is known to have them), or\n"
             "pixels: sixel or kitty graphics (where the terminal shows them);\n"
             "refused without --terminal where there is a display",
     .kind = Kind::parsed,
     .parse = set_draw},
};

} // namespace

// The refusals listed in the help are made in open_terminal, where too small means a fitted
// picture under 8 columns or 3 rows. The module entry takes only the address of a weak symbol, so
// this row links without the terminal's code, and the address is then null.
const HostRow<TerminalSettings> terminal_row = {
    .name = "terminal",
    .pick = {.name = "--terminal",
             .help = "play in the terminal, fitted at 4:3, in truecolor, 256, 16 or 8\n"
                     "colours as it has them (terminfo's colors; COLORTERM=truecolor),\n"
                     "in shades of ASCII characters where it has none, and in ASCII\n"
                     "characters where the locale is not UTF-8 (the default when there is\n"
                     "no display and standard output is a terminal); refused when\n"
                     "standard output is not a terminal, when TERM is unset, empty or\n"
                     "dumb, and when the terminal is too small"},
    .by_default = true,
    .options_title = "In the terminal",
    .options = options,
    .music = Music::live,
    .module = {"terminal", &velmoran_host_terminal},
};

} // namespace hosts
