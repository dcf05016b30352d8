// A presented frame kept past show(), which is all a host may hold it for: its pixels copied
// into storage of its own, kept from one copy to the next, and the rest as it came.
#pragma once

#include "intro/pc/frame.h"

#include <cstdint>
#include <span>
#include <vector>

namespace hosts {

class FrameCopy {
  public:
    // The blank screen the mode set shows: 320x200 of colour 0, frame number 0.
    FrameCopy() : pixels_(std::size_t(pc::screen_width) * pc::screen_height) {}

    // Copies `frame`. Throws std::bad_alloc when its pixels need more memory than there is.
    void take(const pc::Frame& frame) {
        pixels_.assign(frame.pixels, frame.pixels + std::size_t(frame.width) * frame.height);
        frame_ = frame;
        frame_.pixels = nullptr;
    }

    // The frame as it was taken, its pixels this copy's (valid until the next take).
    pc::Frame frame() const {
        pc::Frame f = frame_;
        f.pixels = pixels_.data();
        return f;
    }
    std::span<const std::uint8_t> pixels() const { return pixels_; }
    const pc::Palette& palette() const { return frame_.palette; }
    long number() const { return frame_.number; }
    long long refresh() const { return frame_.refresh; }

  private:
    std::vector<std::uint8_t> pixels_;
    pc::Frame frame_;
};

} // namespace hosts
