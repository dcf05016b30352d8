// Indexed PNG files: what is stored is exactly the indices and palette given, and a file
// appears whole or not at all, never over another.
#include "intro/hosts/common/png_writer.h"

#include "png_reader.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

using hosts_test::read_png;
using hosts_test::ScratchDir;

// Checks the PNG writer by writing frames into a scratch directory and looking at what is left
// there. The helpers build a known picture and palette and wrap them in a frame; the tests then
// decode the file with read_png or compare its raw bytes, and list the directory to show that no
// stray file remains.
std::vector<std::uint8_t> pattern() {
    std::vector<std::uint8_t> pixels(64000);
    // The shifted term keeps blocks of 256 pixels from repeating: pixel 0 is 0, pixel 256 is 1792
    // ^ 1 = 1793, stored as 1. A shifted or swapped row would therefore show.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7 ^ (i >> 8));
    return pixels;
}

pc::Palette distinct_palette() {
    pc::Palette palette;
    // Each channel follows its own rule, so swapped channels or entries are noticed. The blue
    // value wraps: entry 100 is 100, 155 and 300 - 256 = 44.
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                      static_cast<std::uint8_t>(i * 3)};
    return palette;
}

// The frame only points at the pixels, so the vector must outlive it and not be resized meanwhile.
pc::Frame frame_of(const std::vector<std::uint8_t>& pixels, const pc::Palette& palette) {
    pc::Frame frame;
    frame.pixels = pixels.data();
    frame.palette = palette;
    return frame;
}

std::vector<std::string> names_in(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting lets the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PngWriter, StoresTheIndicesThePaletteAndThePixelShape) {
    ScratchDir dir;
    auto pixels = pattern();
    auto palette = distinct_palette();
    ASSERT_EQ(hosts::write_indexed_png(dir / "f.png", frame_of(pixels, palette)).error, "");

    auto [png, error] = read_png(dir / "f.png");
    ASSERT_EQ(error, "");
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.colour_type, 3) << "indexed";
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.pixels, pixels);
    ASSERT_EQ(png.rgb_palette.size(), 768u) << "all 256 entries, used or not";
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(png.rgb_palette[3 * i], palette[i].r) << i;
        EXPECT_EQ(png.rgb_palette[3 * i + 1], palette[i].g) << i;
        EXPECT_EQ(png.rgb_palette[3 * i + 2], palette[i].b) << i;
    }
    EXPECT_TRUE(png.has_phys);
    // Six pixels across take the same length as five down, so 320 by 200 is shown in the
    // proportions of 320 by 240, which is 4:3.
    EXPECT_EQ(png.phys_x, 6u);
    EXPECT_EQ(png.phys_y, 5u) << "a pixel 1.2 times as tall as wide";
    EXPECT_EQ(png.phys_unit, 0) << "no unit: only the shape is known";
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"f.png"}) << "no temporary file left";
}

TEST(PngWriter, EncodingAloneGivesTheSameBytes) {
    ScratchDir dir;
    auto pixels = pattern();
    auto palette = distinct_palette();
    std::vector<std::uint8_t> png;
    // Encoding the same frame twice, once to memory and once to disk, must agree byte for byte, so
    // the output may not depend on time or file name.
    ASSERT_EQ(hosts::encode_indexed_png(frame_of(pixels, palette), png).error, "");
    ASSERT_EQ(hosts::write_indexed_png(dir / "f.png", frame_of(pixels, palette)).error, "");
    std::ifstream file(dir / "f.png", std::ios::binary);
    std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(stored, png);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
}

TEST(PngWriter, NeverReplacesAFile) {
    ScratchDir dir;
    std::ofstream(dir / "f.png") << "someone's file";
    auto pixels = pattern();
    EXPECT_EQ(hosts::write_indexed_png(dir / "f.png", frame_of(pixels, distinct_palette())).error,
              "'" + dir / "f.png" + "' already exists; not replaced");
    std::ifstream file(dir / "f.png");
    std::string kept((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(kept, "someone's file");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"f.png"}) << "no temporary file left";
}

TEST(PngWriter, ALeftoverPartialFileIsNeitherReusedNorRemoved) {
    ScratchDir dir;
    // The name carries this process's own id because the writer is called in this process, not in
    // a child.
    std::string leftover = ".f.png.partial-" + std::to_string(::getpid()) + "-0";
    std::ofstream(dir / leftover) << "from a killed run";
    auto pixels = pattern();
    ASSERT_EQ(hosts::write_indexed_png(dir / "f.png", frame_of(pixels, distinct_palette())).error,
              "");
    // The leading dot sorts before letters, so the leftover comes first. Both names being present
    // shows that it was neither renamed into place nor deleted.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{leftover, "f.png"}));
    EXPECT_EQ(read_png(dir / "f.png").png.pixels, pixels);
}

TEST(PngWriter, AFailedWriteNamesThePathAndTheReason) {
    ScratchDir dir;
    auto pixels = pattern();
    // The parent directory does not exist. The message must name the requested path, not a
    // temporary one, and the empty listing below shows that the directory was not created either.
    EXPECT_EQ(
        hosts::write_indexed_png(dir / "missing/f.png", frame_of(pixels, distinct_palette())).error,
        "cannot write '" + dir / "missing/f.png" + "': No such file or directory");
    EXPECT_TRUE(names_in(dir).empty());
}

} // namespace
