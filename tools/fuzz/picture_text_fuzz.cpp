// libFuzzer target for the picture's text form: any bytes as assets/picture.txt, through the
// parser and the warnings make_picture uses; a picture it accepts keeps the size rules, and a
// refusal is one line.
#include "tools/picture_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool rule) {
    if (!rule) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = tools::parse_picture_text(text);
    if (const auto* error = std::get_if<tools::PictureError>(&parsed)) {
        require(!error->message.empty() && error->message.find('\n') == std::string::npos);
        return 0;
    }
    const tools::TextPicture& picture = std::get<tools::TextPicture>(parsed);
    require(picture.width >= 2 && picture.width <= 320 && picture.width % 2 == 0);
    require(picture.height >= 1 && picture.height <= 200);
    require(picture.pixels.size() == std::size_t{picture.width} * picture.height);
    for (const std::string& warning : tools::picture_warnings(picture))
        require(!warning.empty() && warning.find('\n') == std::string::npos);
    return 0;
}
