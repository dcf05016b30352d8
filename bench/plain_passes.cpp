// The show's passes as the plain loops, for measuring what the fast ones gain.
#include "intro/driver/passes.h"

namespace intro {

void text_over() {
    plain::text_over();
}
void smooth3_bright() {
    plain::smooth3_bright();
}
void smooth3_pair() {
    plain::smooth3_pair();
}
void smooth5_rise() {
    plain::smooth5_rise();
}
void darken(std::int16_t n) {
    plain::darken(n);
}
void blur() {
    plain::blur();
}
void palep() {
    plain::palep();
}
void reveal_step(std::uint16_t pk) {
    plain::reveal_step(pk);
}
void smooth3_bright_pair_darken(std::int16_t n) {
    plain::smooth3_bright_pair_darken(n);
}
void smooth3_pair_darken(std::int16_t n) {
    plain::smooth3_pair_darken(n);
}
void smooth5_rise_darken(std::int16_t n) {
    plain::smooth5_rise_darken(n);
}
void limit_lanes(Lanes /*most*/) {}
Lanes lanes_in_use() {
    return Lanes::none;
}
} // namespace intro
