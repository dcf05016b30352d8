// libFuzzer target for the font's text form: any bytes as assets/font.txt, through the parser
// the font compiler uses; a refusal is one line.
#include "tools/font_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = tools::parse_font_text(text);
    if (const auto* error = std::get_if<tools::FontError>(&parsed)) {
        if (error->message.empty() || error->message.find('\n') != std::string::npos ||
            error->line < 0)
            std::abort();
    }
    return 0;
}
