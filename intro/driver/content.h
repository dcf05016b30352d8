// The show's content: the words it draws and prints and the picture it reveals, the parts a
// maker of an intro of their own changes. A run is given one; the original's is the default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace intro {

struct Content {
    std::string message;         // flickers at the top of the opening scenes
    std::string credits_heading; // the credits of scenes 6 and 7, two lines
    std::string credits_name;
    std::string closing; // printed once text mode is back
    // The picture: the name the loader's messages give, and the file read at the preparation
    // unless `picture_data` holds the PCX's bytes, read before any host opened.
    std::string picture;
    std::vector<std::uint8_t> picture_data;
};

// The original show's: its texts, and intro.pcx read from the current directory.
const Content& original_content();

// What the show draws and prints: the original's, unless a run shows another.
extern const Content* content;

} // namespace intro
