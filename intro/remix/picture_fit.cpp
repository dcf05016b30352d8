// Fitting a picture into the show's box: the size, the resampling, the ramp, the dither and the
// PCX written and read.
#include "intro/remix/picture_fit.h"

#include "intro/picture/pcx_format.h"

#include <algorithm>
#include <cstdlib>

namespace remix {
namespace {

constexpr int ramp_size = 256;

// The fire ramp's six-bit components as the DAC holds them once the show has loaded it: red
// rises over the first half, then green, then blue, so the ramp runs black, red, yellow, white.
struct Six {
    int r, g, b;
};
Six fire_entry(int n) {
    if (n < 128) return {n / 2, 0, 0};
    if (n < 192) return {63, n - 128, 0};
    return {63, 63, n - 192};
}

int widened(int six) {
    return (six << 2) | (six >> 4);
}

std::int32_t brightness(int r, int g, int b) {
    return 299 * r + 587 * g + 114 * b;
}

// The index whose brightness is nearest `y`, the lower of two as near.
int nearest_index(const std::vector<std::int32_t>& ramp, std::int32_t y) {
    const auto above = std::lower_bound(ramp.begin(), ramp.end(), y);
    if (above == ramp.begin()) return 0;
    if (above == ramp.end()) return ramp_size - 1;
    auto below = above - 1;
    if (y - *below <= *above - y) {
        // The first index of a step the ramp holds for two indices.
        while (below != ramp.begin() && *(below - 1) == *below) --below;
        return static_cast<int>(below - ramp.begin());
    }
    return static_cast<int>(above - ramp.begin());
}

// The brightness of the source pixels a box pixel covers, each over black: averaged over the
// source columns [x0, x1) and rows [y0, y1).
std::int32_t area_brightness(const Image& image, int x0, int x1, int y0, int y1) {
    std::int64_t sum = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* p =
            image.rgba.data() + (static_cast<std::size_t>(y) * image.width + x0) * 4;
        for (int x = x0; x < x1; ++x, p += 4)
            sum += std::int64_t{brightness(p[0], p[1], p[2])} * p[3] / 255;
    }
    return static_cast<std::int32_t>(sum / (std::int64_t{x1 - x0} * (y1 - y0)));
}

// The source span of box pixel `t` of `count` over `size` source pixels: at least one.
std::pair<int, int> span_of(int t, int count, int size) {
    const int first = static_cast<int>(std::int64_t{t} * size / count);
    const int last = static_cast<int>(std::int64_t{t + 1} * size / count);
    return {first, std::max(last, first + 1)};
}

std::uint16_t read16(std::span<const std::uint8_t> file, std::size_t at) {
    return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
}

void put16(std::vector<std::uint8_t>& out, std::size_t at, int value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

} // namespace

Placement fitted_placement(int width, int height) {
    // On the screen the box is 80 * 5 by 50 * 6 = 400 x 300; the picture is scaled to meet its
    // sides, then counted again in the screen's pixels, rounded to the nearest.
    const std::int64_t wide = std::int64_t{box_width} * pixel_aspect_width;
    const std::int64_t tall = std::int64_t{box_height} * pixel_aspect_height;
    Placement p{0, 0, box_width, box_height};
    if (std::int64_t{width} * tall >= std::int64_t{height} * wide) {
        const std::int64_t shown = wide * height; // the height on the screen, times width
        p.height = static_cast<int>((2 * shown + pixel_aspect_height * width) /
                                    (2 * pixel_aspect_height * std::int64_t{width}));
    } else {
        const std::int64_t shown = tall * width; // the width on the screen, times height
        p.width = static_cast<int>((2 * shown + pixel_aspect_width * height) /
                                   (2 * pixel_aspect_width * std::int64_t{height}));
    }
    p.width = std::clamp(p.width, 1, box_width);
    p.height = std::clamp(p.height, 1, box_height);
    p.x = (box_width - p.width) / 2;
    p.y = (box_height - p.height) / 2;
    return p;
}

const std::vector<std::int32_t>& ramp_brightness() {
    static const std::vector<std::int32_t> ramp = [] {
        std::vector<std::int32_t> out(ramp_size);
        for (int n = 0; n < ramp_size; ++n) {
            const Six c = fire_entry(n);
            out[n] = brightness(widened(c.r), widened(c.g), widened(c.b));
        }
        return out;
    }();
    return ramp;
}

std::vector<std::uint8_t> fit_picture(const Image& image) {
    std::vector<std::uint8_t> box(std::size_t{box_width} * box_height, 0);
    if (image.width <= 0 || image.height <= 0) return box;
    const Placement at = fitted_placement(image.width, image.height);
    const std::vector<std::int32_t>& ramp = ramp_brightness();

    // Floyd and Steinberg's error diffusion, left to right and top down, over the brightness:
    // what an index misses by goes 7/16 to the right and 3, 5 and 1/16 to the row below.
    std::vector<std::int32_t> wanted(static_cast<std::size_t>(at.width) * at.height);
    for (int y = 0; y < at.height; ++y) {
        const auto [y0, y1] = span_of(y, at.height, image.height);
        for (int x = 0; x < at.width; ++x) {
            const auto [x0, x1] = span_of(x, at.width, image.width);
            wanted[static_cast<std::size_t>(y) * at.width + x] =
                area_brightness(image, x0, x1, y0, y1);
        }
    }
    for (int y = 0; y < at.height; ++y) {
        for (int x = 0; x < at.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * at.width + x;
            const std::int32_t want = std::clamp(wanted[i], ramp.front(), ramp.back());
            const int index = nearest_index(ramp, want);
            box[static_cast<std::size_t>(at.y + y) * box_width + at.x + x] =
                static_cast<std::uint8_t>(index);
            const std::int32_t error = want - ramp[index];
            if (x + 1 < at.width) wanted[i + 1] += error * 7 / 16;
            if (y + 1 < at.height) {
                const std::size_t below = i + at.width;
                if (x > 0) wanted[below - 1] += error * 3 / 16;
                wanted[below] += error * 5 / 16;
                if (x + 1 < at.width) wanted[below + 1] += error * 1 / 16;
            }
        }
    }
    return box;
}

std::vector<std::uint8_t> encode_pcx(int width, int height, std::span<const std::uint8_t> indices) {
    std::vector<std::uint8_t> out(intro::pcx_header_size, 0);
    out[0] = 10; // ZSoft
    out[1] = 5;  // version 3.0 and later
    out[2] = 1;  // run-length encoded
    out[3] = 8;  // bits a pixel
    put16(out, 8, width - 1);
    put16(out, 10, height - 1);
    put16(out, 12, 72);
    put16(out, 14, 72);
    out[65] = 1; // planes
    put16(out, 66, width);
    put16(out, 68, 1); // a palette of colours
    // Runs of up to 63 within a row; a lone byte above 192 would read as a marker, so it is
    // written as a run of one.
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = indices.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width;) {
            int run = 1;
            while (x + run < width && run < 63 && row[x + run] == row[x]) ++run;
            if (run > 1 || row[x] > 192) out.push_back(static_cast<std::uint8_t>(192 + run));
            out.push_back(row[x]);
            x += run;
        }
    }
    return out;
}

bool looks_like_pcx(std::span<const std::uint8_t> file) {
    return file.size() >= intro::pcx_header_size && file[0] == 10;
}

bool fits_box_as_is(std::span<const std::uint8_t> file) {
    const intro::PcxSize size = intro::read_pcx_size(file);
    return size.error == intro::PcxError::none && size.width <= box_width &&
           size.height <= box_height;
}

std::string decode_pcx_image(std::span<const std::uint8_t> file, Image& image) {
    if (!looks_like_pcx(file)) return "not a PCX file";
    const int bits = file[3];
    const int planes = file[65];
    const int line = read16(file, 66);
    const int width = read16(file, 8) - read16(file, 4) + 1;
    const int height = read16(file, 10) - read16(file, 6) + 1;
    if (bits != 8 || (planes != 1 && planes != 3))
        return "a PCX of " + std::to_string(bits) + " bits a pixel in " + std::to_string(planes) +
               " plane(s); only PCX pictures of 8 bits in one plane or three are read";
    if (width <= 0 || height <= 0 || line < width) return "a PCX whose header gives no picture";
    // Encoders pad a line to an even count, or to a few bytes more; a line much longer than its
    // picture would only make the decoded data large.
    if (line > width + 8)
        return "a PCX whose lines hold " + std::to_string(line) + " bytes for a picture " +
               std::to_string(width) + " wide";
    if (std::string why = picture_size_refusal(width, height); !why.empty()) return why;

    // The rows' planes, run-length decoded one after another; a file that ends early leaves
    // the rest black.
    const std::size_t row_bytes = static_cast<std::size_t>(line) * planes;
    std::vector<std::uint8_t> data(row_bytes * height, 0);
    std::size_t in = intro::pcx_header_size;
    for (std::size_t i = 0; i < data.size() && in < file.size();) {
        std::size_t run = 1;
        std::uint8_t value = file[in++];
        if (value > 192) {
            run = value - 192u;
            if (in == file.size()) break;
            value = file[in++];
        }
        run = std::min(run, data.size() - i);
        std::fill_n(data.begin() + static_cast<std::ptrdiff_t>(i), run, value);
        i += run;
    }
    // A 256-colour palette block ends a one-plane file: a 12, then 256 entries of eight bits.
    const bool has_palette = planes == 1 && file.size() >= intro::pcx_header_size + 769 &&
                             file[1] == 5 && file[file.size() - 769] == 12;
    const std::uint8_t* palette = has_palette ? &file[file.size() - 768] : nullptr;

    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data.data() + row_bytes * y;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            if (planes == 3) {
                for (int c = 0; c < 3; ++c) out[c] = row[static_cast<std::size_t>(c) * line + x];
            } else {
                const std::uint8_t v = row[x];
                for (int c = 0; c < 3; ++c) out[c] = palette ? palette[v * 3 + c] : v;
            }
        }
    }
    return {};
}

} // namespace remix
