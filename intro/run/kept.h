// A play kept at a scene frame's start: the show's globals, where the timeline is and the
// machine, everything a play from there needs to go on exactly as the kept one went on. The
// lab keeps these along the show, so that a seek plays a few frames from the nearest one
// rather than the whole show from its start. About 200 kB each.
#pragma once

#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/pc/machine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace run {

struct Kept {
    intro::Timeline where;
    pc::MachineState machine;
    std::vector<std::uint8_t> dbuf, pici;
    std::vector<signed char> chars; // chars1, chars2, chars3
    std::array<signed char, 768> palle{};
    std::array<float, 256> sini{}, cosi{};
    std::array<intro::xyz, 8> box{};
    std::int16_t py = 0;
    unsigned passes_off = 0;
    std::uint16_t w = 0, h = 0;
    std::optional<std::vector<std::uint8_t>> pcx, pic;

    std::size_t bytes() const;
};

// The play under way, at a scene frame's start (intro::timeline_now set, no picture file
// open), on `machine`.
Kept keep(const pc::Machine& machine);
// Puts it back: the globals and `machine`; then intro::timeline_from(kept.where) goes on.
void restore(const Kept& kept, pc::Machine& machine);

} // namespace run
