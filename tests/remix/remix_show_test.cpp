// Remix files played: the one that restates the original is the exact show; one of our own
// shows each part where the show draws or prints it, and plays the frames of its record.
#include "intro/remix/load.h"
#include "intro/run/run.h"

#include "../driver/show_recording.h"
#include "../run/played.h"
#include "intro/driver/scenes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using run_test::play;
using run_test::Played;

std::vector<std::string> lines_of(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string source(const std::string& name) {
    return std::string(INTRO_SOURCE_DIR) + "/" + name;
}

// The first frame that differs from the record's, 0 if none.
long first_changed(const std::vector<std::string>& lines, const std::vector<std::string>& record) {
    for (std::size_t i = 0; i < lines.size() && i < record.size(); ++i)
        if (lines[i] != record[i]) return long(i) + 1;
    return lines.size() == record.size() ? 0 : long(std::min(lines.size(), record.size())) + 1;
}

intro::Content loaded(const std::string& path) {
    intro::Content content = intro::original_content();
    const remix::Loaded l = remix::load_remix(path, content);
    EXPECT_TRUE(l.ok()) << l.error;
    return content;
}

// In a folder of its own holding intro.pcx, as the show finds it, and the white disc.
class RemixShow : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy_file(source("tests/remix/white_disc.png"), dir_ / "white_disc.png");
    }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    show_recording::ScratchDirectory here_{source("intro.pcx")};
    std::filesystem::path dir_ = std::filesystem::current_path();
};

TEST_F(RemixShow, TheOriginalRestatedIsTheExactShow) {
    const std::string original = "message: Kuvitelkaa, etta kuulette hyvaa musaa\n"
                                 "credits: Koodi:\n"
                                 "credits: MoTTi\n"
                                 "closing:      -=VELMORAN=-\n"
                                 "closing:\n"
                                 "closing: Koodi: Motti\n"
                                 "closing:\n"
                                 "closing: Kiitokset:\n"
                                 "closing:   Vrok\n"
                                 "closing:   Halmu\n"
                                 "closing:   Osk\n"
                                 "closing:   Tirva\n"
                                 "picture: " +
                                 source("intro.pcx") + "\n";
    const Played p = play(loaded(write("same.remix", original)));
    EXPECT_EQ(first_changed(p.lines, lines_of(source("tests/driver/show_frames.txt"))), 0);
    EXPECT_EQ(p.output, intro::original_content().closing);
}

TEST_F(RemixShow, EachPartChangesTheFramesThatShowItAndNoneBefore) {
    const auto record = lines_of(source("tests/driver/show_frames.txt"));
    const struct {
        const char* text;
        long first; // the first frame that shows the part
    } cases[] = {
        {"message: Listen\n", intro::scenes_shown[0].first},
        {"picture: white_disc.png\n", intro::scenes_shown[0].first + 65}, // its reveal
        {"credits: Embers by:\n", intro::scenes_shown[5].first},
        {"closing: The end\n", 0},
    };
    for (const auto& c : cases) {
        const Played p = play(loaded(write("part.remix", c.text)));
        EXPECT_EQ(first_changed(p.lines, record), c.first) << c.text;
        EXPECT_EQ(p.output == "The end\n", c.first == 0) << c.text;
    }
}

TEST_F(RemixShow, OursPlaysTheFramesOfItsRecordAsTheFileThePageSavesForIt) {
    // embers.remix beside its picture; its record was made by this program and looked at.
    // embers_saved.remix is what the page saves for it (its test holds it to that): the same
    // texts, the picture fitted in the browser and carried as picture-data.
    std::filesystem::copy_file(source("tests/remix/embers.remix"), dir_ / "embers.remix");
    const intro::Content ours = loaded((dir_ / "embers.remix").string());
    const Played p = play(ours);
    // INTRO_REMIX_RECORD=DIR writes the record and the saved file anew into DIR, to be looked
    // at before they are committed.
    if (const char* out = std::getenv("INTRO_REMIX_RECORD")) {
        std::ofstream record(std::string(out) + "/embers_frames.txt");
        for (const std::string& l : p.lines) record << l << '\n';
        remix::RemixFile saved = remix::parse_remix("").remix;
        saved.message = ours.message;
        saved.credits = {ours.credits_heading, ours.credits_name};
        saved.closing.emplace();
        for (std::size_t at = 0; at < ours.closing.size();) {
            const std::size_t end = ours.closing.find('\n', at);
            saved.closing->push_back(ours.closing.substr(at, end - at));
            at = end + 1;
        }
        saved.picture_data = ours.picture_data;
        std::ofstream(std::string(out) + "/embers_saved.remix") << remix::remix_text(saved);
    }
    const auto record = lines_of(source("tests/remix/embers_frames.txt"));
    EXPECT_EQ(first_changed(p.lines, record), 0);
    EXPECT_EQ(p.output, "      -=EMBERS=-\n\nMade with velmoran --remix\n\nThanks:\n  The fire\n"
                        "  The ring of balls\n");
    const Played saved = play(loaded(source("tests/remix/embers_saved.remix")));
    EXPECT_EQ(first_changed(saved.lines, record), 0);
    EXPECT_EQ(saved.output, p.output);
}

} // namespace
