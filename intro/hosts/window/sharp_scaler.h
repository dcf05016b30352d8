// Sharp scaling on the CPU, for windows drawn without a graphics card: the 320x200 screen's
// colours scaled up by whole factors with nearest neighbours, then down with linear filtering
// into the rectangle shown, so that rows and columns stay even at any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hosts {

class SharpScaler {
  public:
    // The rectangle the screen is shown in, w x h pixels.
    void resize(int w, int h);

    // 320x200 ARGB colours into `out`, h rows of `pitch` pixels each.
    void scale(const std::uint32_t* colours, std::uint32_t* out, std::size_t pitch);

  private:
    // Along an axis, a run of output pixels that are copies of one source pixel, then (weight
    // above 0) one pixel between it and the next, `weight` of 256 towards the next.
    struct Run {
        int from;
        int copies;
        int weight;
    };
    int w_ = 0, h_ = 0;
    std::vector<Run> across_;
    std::vector<int> down_from_, down_weight_; // each output row's source row and blend
    std::vector<std::uint32_t> rows_;          // each screen row, scaled across
};

} // namespace hosts
