// A remix made into what the show draws and prints: its texts, and its picture as the PCX the
// show reveals. The program reads the file and its picture with load.h; the page hands over the
// text and the pictures its browser decoded.
#pragma once

#include "intro/driver/content.h"
#include "intro/remix/picture_fit.h"
#include "intro/remix/remix_file.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace remix {

// Decodes a PNG or JPEG file into `image`, its size bounded by largest_picture_pixels: empty,
// or what is wrong.
using DecodeImage = std::string (*)(std::span<const std::uint8_t> file, Image& image);

// The PCX the show takes for a picture file's bytes: a PCX that fits the box as it is, anything
// else fitted (PNG and JPEG through `decode`; null when none can be read). Empty, or what is
// wrong.
std::string picture_for_show(std::span<const std::uint8_t> file, DecodeImage decode,
                             std::vector<std::uint8_t>& pcx);

// `show` with the texts `remix` gives in place of its own.
void take_texts(const RemixFile& remix, intro::Content& show);

// `show` with all `remix` gives: its texts, and the picture made of `picture`, the bytes of the
// file it names (`name`) or of its picture-data. Nothing, or why the remix is refused.
std::optional<Refusal> take_remix(const RemixFile& remix, std::span<const std::uint8_t> picture,
                                  const std::string& name, DecodeImage decode,
                                  intro::Content& show);

// The refusal as the one line a user reads: "NAME:LINE: what".
std::string refusal_line(std::string_view name, const Refusal& refusal);

} // namespace remix
