// The passes as plain in-place loops, one byte at a time in ascending order. Every write is
// seen by the reads that follow it in the same sweep, which is what drags brightness rightwards.
#include "intro/driver/passes.h"

#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

namespace intro::plain {

void text_over() {
    for (std::uint16_t i = 0; i < 16000; ++i)
        if (pici[i] != 0) dbuf[i] = pici[i];
}

void smooth3_bright() {
    // dbuf[i - 1] is this sweep's own result; three 255s make 256, stored as 0.
    for (std::uint16_t i = 3; i < 64000; ++i)
        dbuf[i] = static_cast<std::uint8_t>((dbuf[i] + dbuf[i + 1] + dbuf[i - 1]) / 3 + 1);
}

void smooth3_pair() {
    // At i = 63999 the right-hand write reads spare bytes 64000 and 64001 and writes 64000.
    for (std::uint16_t i = 3; i < 64000; ++i) {
        dbuf[i + 1] = static_cast<std::uint8_t>((dbuf[i] + dbuf[i + 1] + dbuf[i + 2] + 2) / 3);
        dbuf[i - 1] = static_cast<std::uint8_t>((dbuf[i] + dbuf[i - 1] + dbuf[i - 2] + 2) / 3);
    }
}

void smooth5_rise() {
    // The two rows below are not yet written this sweep when they are read.
    for (std::uint16_t i = 3; i < 63000; ++i) {
        const int b1 = dbuf[i + 320];
        const int b2 = dbuf[i + 640];
        dbuf[i] = static_cast<std::uint8_t>((dbuf[i] + dbuf[i + 1] + dbuf[i - 1] + b1 + b2) / 5);
        dbuf[i + 1] =
            static_cast<std::uint8_t>((dbuf[i] + dbuf[i + 1] + dbuf[i + 2] + b1 + b2) / 5);
        dbuf[i - 1] =
            static_cast<std::uint8_t>((dbuf[i] + dbuf[i - 1] + dbuf[i - 2] + b1 + b2) / 5);
    }
}

void darken(std::int16_t n) {
    for (std::uint16_t i = 0; i < 64000; ++i)
        for (std::int16_t j = 0; j < n; ++j)
            if (dbuf[i] > 0) --dbuf[i];
}

void blur() {
    for (std::uint16_t i = 0; i < 64000; ++i)
        if (dbuf[i] != 0) --dbuf[i];
}

void palep() {
    for (std::uint16_t i = 0; i < 64000; ++i) ++dbuf[i];
}

void reveal_step(std::uint16_t pk) {
    for (std::uint16_t i = 0; i < pk; ++i)
        for (int j = 0; j < 10; ++j)
            if (pcx[i] < pic[i]) ++pcx[i];
}

void smooth3_bright_pair_darken(std::int16_t n) {
    smooth3_bright();
    smooth3_pair();
    darken(n);
}

void smooth3_pair_darken(std::int16_t n) {
    smooth3_pair();
    darken(n);
}

void smooth5_rise_darken(std::int16_t n) {
    smooth5_rise();
    darken(n);
}

} // namespace intro::plain
