// A run of the show played headless with a given content: the golden record's line of every
// frame it showed, and what it printed.
#pragma once

#include "intro/run/run.h"

#include "../driver/show_recording.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace run_test {

// Keeps the golden record's line of every frame it is shown.
class LinesHost final : public pc::Host {
  public:
    explicit LinesHost(std::vector<std::string>& lines) : lines_(lines) {}
    pc::Status show(const pc::Frame& frame) override {
        lines_.push_back(
            show_recording::line(std::size_t(frame.number), show_recording::hashes_of(frame)));
        return {};
    }
    bool real_time() const override { return false; }

  private:
    std::vector<std::string>& lines_;
};

struct Played {
    std::vector<std::string> lines;
    std::string output;
};

inline Played play(const intro::Content& content) {
    Played p;
    run::Run run(std::make_unique<LinesHost>(p.lines), {}, content);
    show_recording::CapturedStdout out;
    EXPECT_EQ(run.play(), 0);
    p.output = out.take();
    return p;
}

} // namespace run_test
