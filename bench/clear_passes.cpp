// The show's passes as the plain loops, for measuring what the fast ones gain.
#include "intro/driver/passes.h"

namespace intro {

void text_over() {
    clear::text_over();
}
void smooth3_bright() {
    clear::smooth3_bright();
}
void smooth3_pair() {
    clear::smooth3_pair();
}
void smooth5_rise() {
    clear::smooth5_rise();
}
void darken(std::int16_t n) {
    clear::darken(n);
}
void reveal_step(std::uint16_t pk) {
    clear::reveal_step(pk);
}
} // namespace intro
