// The host the settings pick, opened for the run: the one its option names, or the first of
// the default hosts that opens.
#pragma once

#include "intro/hosts/settings.h"
#include "intro/pc/host.h"

#include <memory>

namespace hosts {

// Reports on stderr and answers null when no host can be had (no display and no terminal, a
// frames directory that cannot be written). `music`, opened for the run (or null), goes into
// what a host that encodes it writes; for a live host it stays, to be played along.
std::unique_ptr<pc::Host> open_host(const Settings& settings,
                                    std::unique_ptr<music::Source>& music);

} // namespace hosts
