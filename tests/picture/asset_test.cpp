// The committed intro.pcx: a proper 8-bit PCX with the fire palette, decoding through the
// loader to the pixels of assets/picture.txt, whatever size that gives it; the picture's
// rules as the text form's reader applies them; the encoder's round trip through the loader.
#include "intro/picture/pcx_format.h"
#include "tests/picture/pcx_bytes.h"
#include "tools/pcx_writer.h"
#include "tools/picture_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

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
    if (const auto* error = std::get_if<tools::PictureError>(&parsed)) {
        ADD_FAILURE() << "picture.txt:" << error->line << ": " << error->message;
        return {};
    }
    return std::get<tools::TextPicture>(parsed);
}

class IntroPcx : public ::testing::Test {
  protected:
    std::vector<std::uint8_t> file_ = pcx_test::read_file(source_dir / "intro.pcx");
    tools::TextPicture source_ = text_picture();
};

TEST_F(IntroPcx, HasAProperHeaderForItsSize) {
    ASSERT_GE(file_.size(), 128u + 769u);
    EXPECT_EQ(file_[0], 10); // ZSoft
    EXPECT_EQ(file_[1], 5);  // with a 256-colour palette
    EXPECT_EQ(file_[2], 1);  // run-length encoded
    EXPECT_EQ(file_[3], 8);  // bits per pixel
    EXPECT_EQ(field16(file_, 4), 0u);
    EXPECT_EQ(field16(file_, 6), 0u);
    EXPECT_EQ(field16(file_, 8), source_.width - 1u);   // last column
    EXPECT_EQ(field16(file_, 10), source_.height - 1u); // last row
    EXPECT_EQ(file_[65], 1);                            // planes
    EXPECT_EQ(field16(file_, 66), source_.width);       // bytes a row: the width is even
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
    const intro::PcxSize size = intro::read_pcx_size(file_);
    ASSERT_EQ(size.error, intro::PcxError::none);
    ASSERT_EQ(size.width, source_.width);
    ASSERT_EQ(size.height, source_.height);
    std::vector<std::uint8_t> pixels(source_.pixels.size());
    intro::decode_pcx_pixels(file_, pixels);
    EXPECT_EQ(pixels, source_.pixels);
}

TEST_F(IntroPcx, ItsSourceKeepsEveryRule) {
    EXPECT_EQ(tools::picture_warnings(source_), std::vector<std::string>{});
}

// A picture in text form: "level" lines for '.' (0), '#' (250) and 'w' (255), then w x h of
// `fill`, with `first` (when given) as its first pixel.
std::string picture_source(int w, int h, char fill = '.', char first = '\0') {
    std::string rows(static_cast<std::size_t>(w) * h, fill);
    if (first != '\0') rows[0] = first;
    std::string text = "level . 0\nlevel # 250\nlevel w 255\npicture " + std::to_string(w) + " " +
                       std::to_string(h) + "\n";
    for (int y = 0; y < h; ++y) text += rows.substr(static_cast<std::size_t>(y) * w, w) + "\n";
    return text;
}

TEST(PictureRules, SizesTheShowCannotLoadAreRefusedOnThePictureLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case cases[] = {
        {"picture 81 50\n", "the picture is 81 wide; the show needs an even width"},
        {"picture 1 1\n", "the picture is 1 wide; the show needs an even width"},
        {"picture 322 10\n", "with W from 1 to 320 and H from 1 to 200"},
        {"picture 80 201\n", "with W from 1 to 320 and H from 1 to 200"},
        {"picture 0 10\n", "with W from 1 to 320 and H from 1 to 200"},
    };
    for (const Case& c : cases) {
        const auto parsed = tools::parse_picture_text("level . 0\n" + c.text);
        const auto* error = std::get_if<tools::PictureError>(&parsed);
        ASSERT_NE(error, nullptr) << c.text;
        EXPECT_EQ(error->line, 2) << c.text;
        EXPECT_NE(error->message.find(c.error), std::string::npos) << error->message;
    }
}

TEST(PictureRules, WhatTheShowDrawsBadlyIsWarnedOf) {
    struct Case {
        std::string text;
        std::vector<std::string> warnings; // a part of each, in order
    };
    const Case cases[] = {
        {picture_source(80, 50, '#'), {}},
        {picture_source(200, 125), {}}, // just fits right of and below (120, 75)
        {picture_source(2, 1, '.', 'w'), {"1 pixel has level 255"}},
        {picture_source(4, 2, 'w'), {"8 pixels have level 255"}},
        {picture_source(202, 10), {"202 wide; drawn from column 120"}},
        {picture_source(320, 200, 'w'), {"64000 pixels", "320 wide", "200 high"}},
        {picture_source(10, 126), {"126 high; drawn from row 75"}},
    };
    for (const Case& c : cases) {
        const auto parsed = tools::parse_picture_text(c.text);
        ASSERT_TRUE(std::holds_alternative<tools::TextPicture>(parsed)) << c.text.substr(0, 60);
        const auto warnings = tools::picture_warnings(std::get<tools::TextPicture>(parsed));
        ASSERT_EQ(warnings.size(), c.warnings.size()) << c.text.substr(0, 60);
        for (std::size_t n = 0; n < warnings.size(); ++n)
            EXPECT_NE(warnings[n].find(c.warnings[n]), std::string::npos) << warnings[n];
    }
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
