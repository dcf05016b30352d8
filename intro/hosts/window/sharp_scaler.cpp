// The window's CPU scaling: blocks of whole factors, sampled linearly at the output pixels'
// centres as a texture's linear filter samples them.
#include "intro/hosts/window/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hosts {
namespace {

// Output pixel i of `shown` along an axis of `source` pixels: the source pixel at or before the
// sample and the weight (of 256) of the one after it, 0 inside a block.
std::pair<int, int> tap(int i, int source, int shown) {
    // Rounding up makes k the smallest factor that enlarges the source to at least the shown size:
    // 320 pixels at 800 give k = 3 and 960 enlarged pixels. Output pixel 2 then samples at 2.5 *
    // 1.2 - 0.5 = 2.5, halfway between blocks 0 and 1, so the result is {0, 128}. `source` is a
    // divisor and must be above 0.
    const int k = std::max(1, (shown + source - 1) / source);
    const int blocks = source * k;
    // The halves line up pixel centres: for 200 rows shown as 600, u equals i and nothing is
    // blended.
    const double u = std::clamp((i + 0.5) * blocks / shown - 0.5, 0.0, blocks - 1.0);
    const int u0 = static_cast<int>(u);
    const int u1 = std::min(u0 + 1, blocks - 1);
    const int weight = static_cast<int>(std::lround((u - u0) * 256));
    if (u0 / k == u1 / k || weight == 0) return {u0 / k, 0};
    // A fraction that rounds up to 256 is a plain copy of the next block, which keeps blended
    // weights within 1 to 255.
    if (weight == 256) return {u1 / k, 0};
    return {u0 / k, weight};
}

std::uint32_t blend(std::uint32_t p, std::uint32_t q, std::uint32_t w) {
    const std::uint32_t a = 256 - w;
    // Red and blue share one multiplication: a weighted channel is at most 255 * 256, which fits
    // the 16 bits up to the next one, so blue cannot carry into red.
    const std::uint32_t rb = (((p & 0xFF00FFU) * a + (q & 0xFF00FFU) * w) >> 8) & 0xFF00FFU;
    const std::uint32_t g = (((p & 0x00FF00U) * a + (q & 0x00FF00U) * w) >> 8) & 0x00FF00U;
    return 0xFF000000U | rb | g;
}

// Byte by byte, so that the compiler widens and multiplies many at once. Alpha, 255 in both,
// stays 255.
void blend_row(const std::uint8_t* __restrict a, const std::uint8_t* __restrict b,
               std::uint8_t* __restrict out, std::size_t n, std::uint32_t w) {
    const auto wa = static_cast<std::uint16_t>(256 - w);
    const auto wb = static_cast<std::uint16_t>(w);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((a[i] * wa + b[i] * wb) >> 8);
}

} // namespace

void SharpScaler::resize(int source_w, int source_h, int w, int h) {
    // The window calls this at each draw, so unchanged sizes keep the tables.
    if (source_w == source_w_ && source_h == source_h_ && w == w_ && h == h_) return;
    source_w_ = source_w;
    source_h_ = source_h;
    w_ = w;
    h_ = h;
    across_.clear();
    for (int x = 0; x < w; ++x) {
        auto [from, weight] = tap(x, source_w, w);
        // A blended pixel closes its run, so the pixel after it opens a new one even from the same
        // source pixel. 320 shown at 800 begins with the runs {0, 2, 128} and {1, 2, 0}.
        if (across_.empty() || across_.back().from != from || across_.back().weight != 0)
            across_.push_back({from, 0, 0});
        if (weight == 0) {
            ++across_.back().copies;
        } else {
            across_.back().weight = weight;
        }
    }
    down_from_.resize(static_cast<std::size_t>(h));
    down_weight_.resize(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        auto [from, weight] = tap(y, source_h, h);
        down_from_[static_cast<std::size_t>(y)] = from;
        down_weight_[static_cast<std::size_t>(y)] = weight;
    }
    rows_.assign(std::size_t(source_h) * w, 0);
}

// Needs resize() first, with the size `colours` has. `pitch` counts pixels, not bytes, and what
// lies past w_ in an output row is left untouched.
void SharpScaler::scale(const std::uint32_t* colours, std::uint32_t* out, std::size_t pitch) {
    for (int r = 0; r < source_h_; ++r) {
        const std::uint32_t* in = colours + std::size_t(r) * source_w_;
        std::uint32_t* row = rows_.data() + std::size_t(r) * w_;
        // The copies and blended pixels of all runs add up to w_, so this fills exactly one row of
        // rows_.
        for (const Run& run : across_) {
            const std::uint32_t c = in[run.from];
            row = std::fill_n(row, run.copies, c);
            if (run.weight != 0)
                *row++ = blend(c, in[std::min(run.from + 1, source_w_ - 1)],
                               static_cast<std::uint32_t>(run.weight));
        }
    }
    for (int y = 0; y < h_; ++y) {
        const auto from = static_cast<std::size_t>(down_from_[static_cast<std::size_t>(y)]);
        const auto weight = static_cast<std::uint32_t>(down_weight_[static_cast<std::size_t>(y)]);
        const std::uint32_t* a = rows_.data() + from * w_;
        std::uint32_t* dst = out + std::size_t(y) * pitch;
        // Inside a block the scaled row is copied as it is; only rows across a block edge pay for
        // blending.
        if (weight == 0) {
            std::memcpy(dst, a, std::size_t(w_) * sizeof *dst);
            continue;
        }
        const std::uint32_t* b = rows_.data() + std::min<std::size_t>(from + 1, source_h_ - 1) * w_;
        blend_row(reinterpret_cast<const std::uint8_t*>(a),
                  reinterpret_cast<const std::uint8_t*>(b), reinterpret_cast<std::uint8_t*>(dst),
                  std::size_t(w_) * 4, weight);
    }
}

} // namespace hosts
