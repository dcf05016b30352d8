// The host that keeps nothing, on a virtual clock.
#pragma once

#include "intro/pc/host.h"

#include <memory>

namespace pc {

// Keeps nothing, on a virtual clock: the machine for tests and for effect code run on its own.
std::unique_ptr<Host> make_null_host();

} // namespace pc
