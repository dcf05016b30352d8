// Frames like the show's, for measuring the passes on realistic content.
#pragma once

#include <cstdint>
#include <vector>

// dbuf after some frames of the pentagram under the opening scenes' passes.
std::vector<std::uint8_t> opening_frame();
// dbuf after some frames of the spinning cube with its rising trails.
std::vector<std::uint8_t> cube_frame();
