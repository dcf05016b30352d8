// The show's content as a run is given it: another one is drawn and printed where the show
// draws and prints the original's, a picture read ahead plays as the file would, and the
// original comes back for the next run.
#include "intro/run/run.h"

#include "../driver/show_recording.h"
#include "intro/driver/scenes.h"
#include "played.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using run_test::play;
using run_test::Played;

std::vector<std::string> golden() {
    std::ifstream in(INTRO_GOLDEN);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<std::uint8_t> picture_bytes() {
    std::ifstream in(INTRO_PICTURE, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The first frame that differs from the golden record's, 0 if none.
long first_changed(const std::vector<std::string>& lines, const std::vector<std::string>& record) {
    for (std::size_t i = 0; i < lines.size() && i < record.size(); ++i)
        if (lines[i] != record[i]) return long(i) + 1;
    return lines.size() == record.size() ? 0 : long(std::min(lines.size(), record.size())) + 1;
}

TEST(Content, EachPartShowsWhereTheShowDrawsOrPrintsItAndNowhereBefore) {
    const auto record = golden();
    show_recording::ScratchDirectory here(INTRO_PICTURE);
    const intro::Content& original = intro::original_content();
    EXPECT_EQ(first_changed(play(original).lines, record), 0);

    intro::Content credits = original;
    credits.credits_name = "Somebody";
    const long credits_first = intro::scenes_shown[5].first;
    EXPECT_EQ(first_changed(play(credits).lines, record), credits_first);

    intro::Content message = original;
    message.message = "Another line at the top";
    EXPECT_EQ(first_changed(play(message).lines, record), 1);

    intro::Content closing = original;
    closing.closing = "The end\n";
    const Played closed = play(closing);
    EXPECT_EQ(first_changed(closed.lines, record), 0);
    EXPECT_EQ(closed.output, "The end\n");

    EXPECT_EQ(intro::content, &original) << "the run gives the original back";
}

TEST(Content, APictureReadAheadPlaysAsTheFileWouldWithNoFileThere) {
    const auto record = golden();
    show_recording::ScratchDirectory here(INTRO_PICTURE);
    std::filesystem::remove("intro.pcx");
    intro::Content ahead = intro::original_content();
    ahead.picture = "mine.pcx";
    ahead.picture_data = picture_bytes();
    ASSERT_FALSE(ahead.picture_data.empty());
    const Played p = play(ahead);
    EXPECT_EQ(first_changed(p.lines, record), 0);
    EXPECT_EQ(p.output, intro::original_content().closing);
}

} // namespace
