// Stand-in until the font file is drawn: every glyph blank.
#include "intro/platform/font_rom.h"

namespace platform {
const std::array<std::uint8_t, font_glyphs * 8> font_rom{};
}
