// A remix's texts and picture, made into the show's.
#include "intro/remix/remix.h"

#include "intro/pc/message.h"

#include <algorithm>

namespace remix {
namespace {

// Tells a picture's kind from its leading bytes, turns it into a PCX and puts that, with the
// remix's texts, into the show's content. take_remix runs the whole path: the texts first, then
// the picture through picture_for_show, whose reason for failing becomes a Refusal. An empty
// string means success throughout. The decoder comes in as a function pointer, and no state is
// kept between calls.
bool starts_with(std::span<const std::uint8_t> file, std::string_view magic) {
    return file.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), file.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::string fitted(const Image& image, std::vector<std::uint8_t>& pcx) {
    pcx = encode_pcx(box_width, box_height, fit_picture(image));
    return {}; // a picture decoded is always fitted
}

} // namespace

std::string picture_for_show(std::span<const std::uint8_t> file, DecodeImage decode,
                             std::vector<std::uint8_t>& pcx) {
    Image image;
    if (looks_like_pcx(file)) {
        // A PCX of 80 x 50 or smaller passes byte for byte, so its indices skip the ramp and the
        // dither; one 81 wide is decoded and fitted.
        if (fits_box_as_is(file)) {
            pcx.assign(file.begin(), file.end());
            return {};
        }
        if (std::string why = decode_pcx_image(file, image); !why.empty()) return why;
        return fitted(image, pcx);
    }
    const bool png = starts_with(file, "\x89PNG\r\n\x1a\n");
    const bool jpeg = starts_with(file, "\xFF\xD8\xFF");
    if (!png && !jpeg) return "not a PCX, PNG or JPEG picture";
    // Checked after the signature, so a null decoder matters only to a PNG or JPEG.
    if (decode == nullptr) return "no decoder for PNG and JPEG pictures here";
    if (std::string why = decode(file, image); !why.empty()) return why;
    return fitted(image, pcx);
}

void take_texts(const RemixFile& remix, intro::Content& show) {
    if (remix.message) show.message = *remix.message;
    if (!remix.credits.empty()) {
        show.credits_heading = remix.credits[0];
        // A single credits line blanks the name, or the show's former name would stand under the
        // new heading.
        show.credits_name = remix.credits.size() > 1 ? remix.credits[1] : std::string();
    }
    if (remix.closing) {
        show.closing.clear();
        for (const std::string& line : *remix.closing) show.closing += line + "\n";
    }
}

std::optional<Refusal> take_remix(const RemixFile& remix, std::span<const std::uint8_t> picture,
                                  const std::string& name, DecodeImage decode,
                                  intro::Content& show) {
    // The texts are in place before the picture is tried, so a refusal leaves `show` with new
    // texts and its former picture.
    take_texts(remix, show);
    if (!remix.picture && remix.picture_data.empty()) return std::nullopt;
    std::vector<std::uint8_t> pcx;
    if (std::string why = picture_for_show(picture, decode, pcx); !why.empty())
        return Refusal{remix.picture_line, remix.picture ? "picture" : "picture-data",
                       "the picture '" + name + "' cannot be shown: " + why};
    show.picture = name;
    show.picture_data = std::move(pcx);
    return std::nullopt;
}

std::string refusal_line(std::string_view name, const Refusal& refusal) {
    std::string out(name);
    if (refusal.line > 0) out += ":" + std::to_string(refusal.line);
    return out + ": " + refusal.what;
}

} // namespace remix
