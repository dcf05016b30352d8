// The run: a host it keeps open is played the whole show again and again, or from a given
// presentation on, and every play is the golden record's frames from where it starts.
#include "intro/run/run.h"

#include "../driver/show_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Shown {
    long number;
    std::string line; // as the golden record has it
    double time;
};

// Keeps what it is shown, on the virtual clock or the wall clock.
class KeptHost final : public pc::Host {
  public:
    explicit KeptHost(bool real_time) : real_time_(real_time) {}
    pc::Status display_on() override {
        ++displays_on;
        return {};
    }
    pc::Status display_off(bool /*cut_short*/) override {
        ++displays_off;
        return {};
    }
    pc::Status show(const pc::Frame& frame) override {
        shown.push_back(
            {frame.number,
             show_recording::line(std::size_t(frame.number), show_recording::hashes_of(frame)),
             frame.time});
        return {};
    }
    bool real_time() const override { return real_time_; }

    std::vector<Shown> shown;
    int displays_on = 0, displays_off = 0;

  private:
    bool real_time_;
};

std::vector<std::string> golden() {
    std::ifstream in(INTRO_GOLDEN);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The picture in a directory of the test's own, the working directory while it runs.
class PictureHere {
  public:
    PictureHere() {
        dir_ = std::filesystem::temp_directory_path() / ("intro-run-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::copy_file(INTRO_PICTURE, dir_ / "intro.pcx",
                                   std::filesystem::copy_options::overwrite_existing);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~PictureHere() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(dir_, ignored);
    }
    PictureHere(const PictureHere&) = delete;
    PictureHere& operator=(const PictureHere&) = delete;

  private:
    std::filesystem::path dir_, previous_;
};

TEST(Run, PlaysTheWholeShowAgainAndFromAGivenPresentationIntoTheSameHost) {
    const auto record = golden();
    ASSERT_EQ(record.size(), 795u);
    PictureHere picture;
    auto kept = std::make_unique<KeptHost>(false);
    KeptHost& host = *kept;
    run::Run run(std::move(kept), {});
    std::vector<long> presented;
    run.on_presented([&](long n) { presented.push_back(n); });

    const struct { long from; } plays[] = {{1}, {1}, {700}, {795}};
    for (const auto& p : plays) {
        host.shown.clear();
        presented.clear();
        show_recording::CapturedStdout out;
        ASSERT_EQ(run.play(p.from), 0);
        EXPECT_NE(out.take().find("VELMORAN"), std::string::npos) << "the closing text";
        ASSERT_EQ(host.shown.size(), std::size_t(795 - p.from + 1)) << "from " << p.from;
        for (std::size_t i = 0; i < host.shown.size(); ++i) {
            const long n = p.from + long(i);
            ASSERT_EQ(host.shown[i].number, n);
            ASSERT_EQ(host.shown[i].line, record[std::size_t(n) - 1]) << "from " << p.from;
        }
        EXPECT_EQ(presented.front(), p.from);
        EXPECT_EQ(presented.size(), host.shown.size());
    }
    EXPECT_EQ(host.displays_on, 4);
    EXPECT_EQ(host.displays_off, 4);
}

// On the wall clock, the presentations before the first shown are not waited for, and the
// clock goes on from the show's time there, so the rest is paced as in a whole play.
TEST(Run, FromAGivenPresentationTheWallClockGoesOnFromTheShowsTime) {
    PictureHere picture;
    auto kept = std::make_unique<KeptHost>(true);
    KeptHost& host = *kept;
    run::Run run(std::move(kept), {});
    show_recording::CapturedStdout out;
    ASSERT_EQ(run.play(790), 0);
    ASSERT_EQ(host.shown.size(), 6u);
    EXPECT_GT(host.shown.front().time, 789 / pc::refresh_hz - 0.5);
    EXPECT_LT(host.shown.back().time - host.shown.front().time, 1.0);
}

} // namespace
