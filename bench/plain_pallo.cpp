// pallo taking sin and cos for every dot, for measuring what its table gains.
#include "intro/geometry/geometry.h"

namespace intro {

void pallo(std::int16_t x, std::int16_t y, std::int16_t k2, std::int16_t c) {
    plain::pallo(x, y, k2, c);
}

} // namespace intro
