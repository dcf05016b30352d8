// The PCX encoder: ZSoft's version 5 header, per-row runs, the trailing palette block.
#include "tools/pcx_writer.h"

namespace tools {

namespace {

void put16(std::vector<std::uint8_t>& out, std::size_t at, unsigned value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// A run of up to 63 equal bytes is a marker 0xC0 + count and the value. A single byte below
// 0xC0 stands for itself; one of 0xC0 or more must be a run of one, since readers differ on
// whether 0xC0 itself is a marker and every reader agrees on 0xC1.
void encode_row(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> row) {
    std::size_t i = 0;
    while (i < row.size()) {
        std::size_t run = 1;
        while (i + run < row.size() && run < 63 && row[i + run] == row[i]) ++run;
        if (run > 1 || row[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 + run));
        out.push_back(row[i]);
        i += run;
    }
}

} // namespace

std::vector<std::uint8_t> encode_pcx(std::uint16_t width, std::uint16_t height,
                                     std::span<const std::uint8_t> pixels,
                                     const std::array<Rgb8, 256>& palette) {
    const unsigned bytes_per_line = (width + 1u) & ~1u; // ZSoft asks for an even count
    std::vector<std::uint8_t> out(128, 0);
    out[0] = 10; // ZSoft
    out[1] = 5;  // version 3.0, with a 256-colour palette at the end
    out[2] = 1;  // run-length encoded
    out[3] = 8;  // bits per pixel
    put16(out, 8, width - 1u);
    put16(out, 10, height - 1u);
    put16(out, 12, 72); // dots per inch
    put16(out, 14, 72);
    out[65] = 1; // planes
    put16(out, 66, bytes_per_line);
    put16(out, 68, 1); // colour palette

    std::vector<std::uint8_t> row(bytes_per_line, 0);
    for (std::size_t y = 0; y < height; ++y) {
        const auto source = pixels.subspan(y * width, width);
        std::copy(source.begin(), source.end(), row.begin());
        encode_row(out, row);
    }

    out.push_back(0x0C);
    for (const Rgb8& c : palette) out.insert(out.end(), {c.r, c.g, c.b});
    return out;
}

} // namespace tools
