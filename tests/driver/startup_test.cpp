// Start-up and shutdown around the timeline: what exists before the display comes on, and the
// closing text, byte for byte, after it has gone.
#include "show_recording.h"

#include "intro/driver/content.h"
#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/pc/machine.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Checks the closing text itself, then the order of events around the display. A host takes notes
// when the display goes on and off, because the state at those moments is gone by the time the
// show returns. The second test spoils the frame buffer, runs the show with a key already waiting,
// and compares the notes, the captured output and the freed buffer afterwards.
TEST(Startup, ClosingTextIsNineLinesAsWritten) {
    const std::string expected = std::string("     -=VELMORAN=-\n") + "\n" + "Koodi: Motti\n" +
                                 "\n" + "Kiitokset:\n" + "  Vrok\n" + "  Halmu\n" + "  Osk\n" +
                                 "  Tirva\n";
    EXPECT_EQ(intro::original_content().closing, expected);
}

// Notes what the show has done by the time the display comes on and goes off again.
class WatchingHost final : public pc::Host {
  public:
    explicit WatchingHost(const show_recording::CapturedStdout& out) : out_(out) {}
    pc::Status display_on() override {
        // The tables divide a full turn into 256 steps: 64 is a quarter, with sine 1, and 128 a
        // half, with cosine -1.
        tables_built_ = intro::sini[64] == 1.0f && intro::cosi[128] == -1.0f;
        frame_cleared_ = std::all_of(intro::dbuf, intro::dbuf + intro::picture_bytes,
                                     [](std::uint8_t b) { return b == 0; });
        frames_before_on_ = frames_;
        return {};
    }
    pc::Status display_off(bool /*cut_short*/) override {
        frames_at_off_ = frames_;
        // written() flushes standard output first, so text still in its buffer would be counted
        // too.
        written_at_off_ = out_.written();
        return {};
    }
    pc::Status show(const pc::Frame&) override {
        ++frames_;
        return {};
    }
    bool real_time() const override { return false; }

    bool tables_built_ = false, frame_cleared_ = false;
    // The -1 values tell a display call that never came from one that noted 0.
    long frames_ = 0, frames_before_on_ = -1, frames_at_off_ = -1, written_at_off_ = -1;

  private:
    const show_recording::CapturedStdout& out_;
};

TEST(Startup, TablesComeBeforeTheDisplayAndTheTextAfterIt) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("intro-startup-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::copy_file(INTRO_PICTURE, dir / "intro.pcx",
                               std::filesystem::copy_options::overwrite_existing);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    intro::reset_globals();
    // A non-zero fill, so that zeros seen in display_on() can only come from start-up.
    std::memset(intro::dbuf, 7, intro::dbuf_size); // start-up must clear it

    show_recording::CapturedStdout out;
    auto backend = std::make_unique<WatchingHost>(out);
    // Taken before the pointer is moved away. The host stays at its address, owned by the machine,
    // which lives outside the inner block so that the notes can still be read below.
    WatchingHost& seen = *backend;
    // A key before the first test: the shortest show, with shutdown in full.
    pc::Machine machine(std::move(backend), pc::MachineOptions{0.0, 0});
    {
        pc::UseMachine use(machine);
        intro::main();
    }
    // Noted before reset_globals() below, which sets the globals up again for later tests.
    const bool freed = intro::dbuf == nullptr;
    // Ends the capture ahead of the checks, so their failure messages reach the real standard
    // output.
    const std::string text = out.take();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    intro::reset_globals();

    EXPECT_TRUE(seen.tables_built_);
    EXPECT_TRUE(seen.frame_cleared_);
    EXPECT_EQ(seen.frames_before_on_, 0) << "nothing is presented during start-up";
    // 100 + 1 + 2 + 2 = 105: the waiting key skips the polled scenes but none of these.
    EXPECT_EQ(seen.frames_at_off_, 105) << "scene 4, the black frame and both flashes";
    EXPECT_EQ(seen.written_at_off_, 0) << "the closing text waits for text mode";
    EXPECT_EQ(text, intro::original_content().closing);
    EXPECT_TRUE(freed) << "shutdown frees the frame buffer";
}

} // namespace
