// The words for the terminal's drawings and colours, apart from the cells' code so that the
// command line reads them without the terminal's module.
#include "intro/hosts/terminal/cells.h"

namespace hosts::cells {

std::optional<Drawing> drawing_named(std::string_view word) {
    for (Drawing d : {Drawing::half_blocks, Drawing::sextants, Drawing::sixel, Drawing::kitty})
        if (word == drawing_name(d)) return d;
    return std::nullopt;
}

const char* drawing_name(Drawing drawing) {
    switch (drawing) {
    case Drawing::half_blocks:
        return "half";
    case Drawing::sextants:
        return "sextant";
    case Drawing::ascii:
        return "ascii";
    case Drawing::sixel:
        return "sixel";
    case Drawing::kitty:
        return "kitty";
    }
    return "";
}

const char* colours_name(Colours colours) {
    switch (colours) {
    case Colours::direct:
        return "truecolor";
    case Colours::indexed_240:
        return "256 colours";
    case Colours::indexed_16:
        return "16 colours";
    case Colours::indexed_16_8:
        return "16/8 colours";
    case Colours::indexed_8:
        return "8 colours";
    case Colours::none:
        return "no colours";
    }
    return "";
}

} // namespace hosts::cells
