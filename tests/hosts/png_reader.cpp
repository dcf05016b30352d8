// libpng's read side, for checking what the writer stored.
#include "png_reader.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace hosts_test {
namespace {

// Decodes a PNG file for the tests into plain vectors and numbers. read_png owns the file handle
// and the row table and hands them to decode, which takes header, palette, pixel shape and pixels
// from libpng. No conversion is requested, so the values come back as stored.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng longjmps on error, so the C++ objects live in the caller.
bool decode(std::FILE* file, DecodedPng& out, std::vector<png_bytep>& rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when a later libpng call fails, so every error below arrives here and
    // frees both structs.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.colour_type = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int entries = 0;
    // The palette belongs to libpng and goes with the info struct, so its entries are copied out;
    // 256 entries become 768 bytes.
    if (png_get_PLTE(png, info, &palette, &entries) != 0) {
        for (int i = 0; i < entries; ++i) {
            out.rgb_palette.push_back(palette[i].red);
            out.rgb_palette.push_back(palette[i].green);
            out.rgb_palette.push_back(palette[i].blue);
        }
    }
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0) {
        out.has_phys = true;
        out.phys_x = x;
        out.phys_y = y;
        out.phys_unit = unit;
    }
    // For a 320 by 200 image at 8 bits this is 320 bytes a row and 64000 in all. The row pointers
    // point into out.pixels, which must not be resized until the image is read.
    std::size_t row_bytes = png_get_rowbytes(png, info);
    out.pixels.assign(row_bytes * out.height, 0);
    rows.resize(out.height);
    for (std::uint32_t r = 0; r < out.height; ++r) rows[r] = &out.pixels[r * row_bytes];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

ReadPng read_png(const std::string& path) {
    ReadPng result;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        result.error = "cannot open " + path;
        return result;
    }
    std::vector<png_bytep> rows;
    // After a failed decode, png may be partly filled; check error first.
    if (!decode(file.get(), result.png, rows)) result.error = "cannot decode " + path;
    return result;
}

} // namespace hosts_test
