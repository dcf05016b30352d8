// A remix file read from disk, with the picture it names: in the program, before any host opens.
#pragma once

#include "intro/pc/status.h"
#include "intro/remix/remix.h"

#include <string>

namespace remix {

// Fine, or one line that says what is wrong, and the exit status it ends the program with: 2
// for a remix file or picture refused (the line names the file, the line and what), 1 when the
// images module cannot be had.
struct [[nodiscard]] Loaded {
    std::string error;
    int status = 0;
    bool ok() const { return error.empty(); }
};

// `show` with the remix file `path` in place of its parts. A picture's relative name is taken from
// the file's folder; PNG and JPEG pictures are decoded by the images module. Both files are opened
// as the show opens its picture: regular files only, never waited on, read no further than a bound.
Loaded load_remix(const std::string& path, intro::Content& show);

// The images module's decoder, opened once, or what is wrong with it.
pc::Status load_image_decoder(DecodeImage& decode);

// What the module exports, as velmoran_images: the version it was built as, and its decoder.
struct ImagesModule {
    const char* version;
    DecodeImage decode;
};

// The module's entry; linked into a test instead, the weak declaration finds it.
extern "C" [[gnu::weak]] const ImagesModule velmoran_images;

} // namespace remix
