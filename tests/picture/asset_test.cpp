// The committed intro.pcx: a proper 8-bit PCX with the fire palette, decoding through the
// loader to the pixels of assets/picture.txt; and the encoder's round trip through the loader.
#include "intro/picture/pcx_format.h"
#include "tests/picture/pcx_bytes.h"
#include "tools/pcx_writer.h"
#include "tools/picture_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

namespace {

const std::filesystem::path source_dir = INTRO_SOURCE_DIR;

unsigned field16(const std::vector<std::uint8_t>& file, std::size_t at) {
    return file[at] + 256u * file[at + 1];
}

tools::TextPicture text_picture() {
    std::ifstream in(source_dir / "assets/picture.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = tools::parse_picture_text(text.str());
    if (const auto* error = std::get_if<tools::PictureError>(&parsed))
        ADD_FAILURE() << "picture.txt:" << error->line << ": " << error->message;
    return std::get<tools::TextPicture>(parsed);
}

class IntroPcx : public ::testing::Test {
  protected:
    std::vector<std::uint8_t> file_ = pcx_test::read_file(source_dir / "intro.pcx");
};

TEST_F(IntroPcx, HasAProperHeader) {
    ASSERT_GE(file_.size(), 128u + 769u);
    EXPECT_EQ(file_[0], 10); // ZSoft
    EXPECT_EQ(file_[1], 5);  // with a 256-colour palette
    EXPECT_EQ(file_[2], 1);  // run-length encoded
    EXPECT_EQ(file_[3], 8);  // bits per pixel
    EXPECT_EQ(field16(file_, 4), 0u);
    EXPECT_EQ(field16(file_, 6), 0u);
    EXPECT_EQ(field16(file_, 8), 79u);
    EXPECT_EQ(field16(file_, 10), 49u);
    EXPECT_EQ(file_[65], 1); // planes
    EXPECT_EQ(field16(file_, 66), 80u);
}

// Index n: (n/2, 0, 0) up to 127, (63, n-128, 0) up to 191, (63, 63, n-192) after, widened
// from six bits as a VGA monitor shows them.
TEST_F(IntroPcx, EndsWithTheFirePaletteInEightBits) {
    const std::size_t block = file_.size() - 769;
    ASSERT_EQ(file_[block], 0x0C);
    const auto wide = [](int six) { return (six << 2) | (six >> 4); };
    for (int n = 0; n < 256; ++n) {
        const int r = n < 128 ? n / 2 : 63;
        const int g = n < 128 ? 0 : n < 192 ? n - 128 : 63;
        const int b = n < 192 ? 0 : n - 192;
        ASSERT_EQ(file_[block + 1 + 3 * n], wide(r)) << n;
        ASSERT_EQ(file_[block + 2 + 3 * n], wide(g)) << n;
        ASSERT_EQ(file_[block + 3 + 3 * n], wide(b)) << n;
    }
}

TEST_F(IntroPcx, DecodesToThePixelsOfItsTextForm) {
    const tools::TextPicture source = text_picture();
    const intro::PcxSize size = intro::read_pcx_size(file_);
    ASSERT_EQ(size.error, intro::PcxError::none);
    ASSERT_EQ(size.width, source.width);
    ASSERT_EQ(size.height, source.height);
    std::vector<std::uint8_t> pixels(source.pixels.size());
    intro::decode_pcx_pixels(file_, pixels);
    EXPECT_EQ(pixels, source.pixels);
}

TEST_F(IntroPcx, SitsInTheMiddleOfTheScreenAt120_75) {
    const intro::PcxSize size = intro::read_pcx_size(file_);
    EXPECT_EQ(120 + size.width / 2, 160);
    EXPECT_EQ(75 + size.height / 2, 100);
}

// Every value, 192 and the markers' range included, and runs longer than one marker holds.
TEST(PcxWriter, RoundTripsThroughTheLoader) {
    std::vector<std::uint8_t> pixels(256);
    std::iota(pixels.begin(), pixels.end(), 0);
    for (const std::uint8_t v : {0, 192, 193, 255}) pixels.insert(pixels.end(), 70, v);
    pixels.resize(64 * 9, 7);
    const auto file = tools::encode_pcx(64, 9, pixels, {});
    const intro::PcxSize size = intro::read_pcx_size(file);
    ASSERT_EQ(size.error, intro::PcxError::none);
    std::vector<std::uint8_t> decoded(pixels.size());
    intro::decode_pcx_pixels(file, decoded);
    EXPECT_EQ(decoded, pixels);
    EXPECT_EQ(file[file.size() - 769], 0x0C);
}

} // namespace
