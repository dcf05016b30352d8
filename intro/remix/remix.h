// A remix made into what the show draws and prints: its texts, and its picture as the PCX the
// show reveals. The program reads the file and its picture with load.h; the page hands over the
// text and the pictures its browser decoded.
#pragma once

#include "intro/remix/picture_fit.h"
#include "intro/remix/remix_file.h"

#include <span>
#include <string>
#include <vector>

namespace remix {

// What the show is given, part by part, the original's where the remix says nothing.
struct Show {
    std::string message;
    std::string credits_heading;
    std::string credits_name;
    std::string closing;                    // each line ending in a line break
    std::string picture;                    // the picture's name, as messages give it
    std::vector<std::uint8_t> picture_data; // empty: the picture file `picture` is read
};

// Decodes a PNG or JPEG file into `image`, its size bounded by largest_picture_pixels: empty,
// or what is wrong.
using DecodeImage = std::string (*)(std::span<const std::uint8_t> file, Image& image);

// The PCX the show takes for a picture file's bytes: a PCX that fits the box as it is, anything
// else fitted (PNG and JPEG through `decode`; null when none can be read). Empty, or what is
// wrong.
std::string picture_for_show(std::span<const std::uint8_t> file, DecodeImage decode,
                             std::vector<std::uint8_t>& pcx);

// `show` with the texts `remix` gives in place of its own.
void take_texts(const RemixFile& remix, Show& show);

// The refusal as the one line a user reads: "NAME:LINE: what".
std::string refusal_line(std::string_view name, const Refusal& refusal);

} // namespace remix
