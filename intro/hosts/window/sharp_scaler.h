// Sharp scaling on the CPU, for windows drawn without a graphics card: a screen's colours (the
// 320x200 picture, the 640x400 text screen) scaled up by whole factors with nearest
// neighbours, then down with linear filtering into the rectangle shown, so that rows and
// columns stay even at any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hosts {

class SharpScaler {
  public:
    // A screen of source_w x source_h pixels shown in a rectangle of w x h.
    void resize(int source_w, int source_h, int w, int h);

    // The screen's ARGB colours, row-major, into `out`, h rows of `pitch` pixels each.
    void scale(const std::uint32_t* colours, std::uint32_t* out, std::size_t pitch);

  private:
    // Along an axis, a run of output pixels that are copies of one source pixel, then (weight
    // above 0) one pixel between it and the next, `weight` of 256 towards the next.
    struct Run {
        int from;
        int copies;
        int weight;
    };
    int source_w_ = 0, source_h_ = 0;
    int w_ = 0, h_ = 0;
    std::vector<Run> across_;
    std::vector<int> down_from_, down_weight_; // each output row's source row and blend
    std::vector<std::uint32_t> rows_;          // each screen row, scaled across
};

} // namespace hosts
