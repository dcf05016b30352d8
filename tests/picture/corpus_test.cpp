// Replays the fuzzer's seed files and every file it ever found a fault with through the
// loader's size check and decoder; under the sanitizers a stray read or write fails here.
#include "intro/picture/pcx_format.h"
#include "tests/picture/pcx_bytes.h"
#include "tools/picture_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::filesystem::path fuzz_dir = std::filesystem::path(INTRO_SOURCE_DIR) / "tools/fuzz";

std::vector<std::filesystem::path> corpus_files() {
    std::vector<std::filesystem::path> files;
    for (const char* dir : {"pcx_seeds", "pcx_regressions"})
        for (const auto& entry : std::filesystem::directory_iterator(fuzz_dir / dir))
            if (entry.is_regular_file() && entry.path().extension() != ".md")
                files.push_back(entry.path());
    return files;
}

TEST(FuzzCorpus, EveryFileDecodesWithinItsBuffer) {
    const auto files = corpus_files();
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const auto file = pcx_test::read_file(path);
        const intro::PcxSize size = intro::read_pcx_size(file);
        if (size.error != intro::PcxError::none) continue;
        std::vector<std::uint8_t> pixels(std::size_t{size.width} * size.height);
        intro::decode_pcx_pixels(file, pixels);
    }
}

// The largest seeds keep to what they are for: the longest file the loader reads, every byte
// of it pixel data, and the whole frame that make_picture writes from the picture text seed,
// every pixel a run of one.
TEST(FuzzCorpus, TheLargestSeedsReachTheLoadersLimits) {
    const auto longest =
        pcx_test::read_file(fuzz_dir / "pcx_seeds/longest_65535_runs_of_one_255x257.pcx");
    ASSERT_EQ(longest.size(), intro::pcx_longest_useful_file);
    const intro::PcxSize longest_size = intro::read_pcx_size(longest);
    ASSERT_EQ(longest_size.error, intro::PcxError::none);
    ASSERT_EQ(std::size_t{longest_size.width} * longest_size.height, 65535u);
    std::vector<std::uint8_t> pixels(65535);
    intro::decode_pcx_pixels(longest, pixels);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 255), 0) << "a read past the end";

    std::ifstream in(fuzz_dir / "picture_text_seeds/full_frame_320x200.txt", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const auto parsed = tools::parse_picture_text(text.str());
    const auto* picture = std::get_if<tools::TextPicture>(&parsed);
    ASSERT_NE(picture, nullptr);
    const auto frame = pcx_test::read_file(fuzz_dir / "pcx_seeds/full_frame_320x200.pcx");
    EXPECT_EQ(frame.size(), intro::pcx_header_size + 2 * 320 * 200 + 769);
    const intro::PcxSize frame_size = intro::read_pcx_size(frame);
    ASSERT_EQ(frame_size.width, 320);
    ASSERT_EQ(frame_size.height, 200);
    std::vector<std::uint8_t> frame_pixels(320 * 200);
    intro::decode_pcx_pixels(frame, frame_pixels);
    EXPECT_EQ(frame_pixels, picture->pixels);
}

} // namespace
