// Every presented frame of the show against the golden record, to catch any change. The
// exact-value tests show the frames right; this only shows that they stayed the same.
// To regenerate after a deliberate change of picture or font:
// cmake --build build --target regenerate-show-record (CONTRIBUTING.md has the recipe).
#include "show_recording.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(GoldenRecord, EveryFrameAsRecorded) {
    std::ifstream file(INTRO_GOLDEN);
    ASSERT_TRUE(file) << "no golden record at " << INTRO_GOLDEN;
    std::vector<std::string> want;
    for (std::string l; std::getline(file, l);) want.push_back(l);

    const auto run = show_recording::run_show(INTRO_PICTURE);
    ASSERT_EQ(run.frames.size(), want.size()) << "presentations";
    for (std::size_t n = 0; n < want.size(); ++n)
        ASSERT_EQ(show_recording::line(n + 1, run.frames[n]), want[n])
            << "first frame that differs; if the picture or the font changed on purpose, run "
               "cmake --build build --target regenerate-show-record and look at the frames";
}

} // namespace
