// Replays the fuzzer's seed files and every file it ever found a fault with through the
// loader's size check and decoder; under the sanitizers a stray read or write fails here.
#include "intro/picture/pcx_format.h"
#include "tests/picture/pcx_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
