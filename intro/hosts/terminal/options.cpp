// The terminal's options: what each says in --help and what it sets.
#include "intro/hosts/terminal/options.h"

#include "intro/hosts/terminal/cells.h"

namespace hosts {
namespace {

pc::Status set_draw(TerminalSettings& s, std::string_view value) {
    if (!cells::drawing_named(value)) return pc::failed("expected half, sextant, sixel or kitty");
    s.draw = std::string(value);
    return {};
}

constexpr Option<TerminalSettings> options[] = {
    {"--draw", "HOW",
     "in the terminal, draw with half blocks (half, the default), sextants\n"
     "(sextant, the default where the terminal is known to have them), or\n"
     "pixels: sixel or kitty graphics (where the terminal shows them);\n"
     "refused without --terminal where there is a display",
     set_draw},
};

} // namespace

const HostRow<TerminalSettings> terminal_row = {
    "terminal",
    "--terminal",
    nullptr,
    false,
    "play in the terminal, fitted at 4:3, in truecolor, 256 or 16\n"
    "colours as it has them (the default when there is no display and\n"
    "standard output is a terminal); refused when standard output is\n"
    "not a terminal, when TERM is unset, empty or dumb, and when the\n"
    "terminal is too small",
    true,
    nullptr,
    nullptr,
    "In the terminal",
    options,
    nullptr,
    nullptr,
    {"terminal", &velmoran_host_terminal},
};

} // namespace hosts
