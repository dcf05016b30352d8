// The frame files' settings and their row in the table of hosts.
#pragma once

#include "intro/hosts/common/option.h"

#include <string>

namespace hosts {

struct FramesSettings {
    std::string dir;       // --frames DIR
    unsigned encoders = 0; // threads writing the files; 0: one a hardware thread (no option:
                           // the benchmarks and tests compare counts)
};

extern const HostRow<FramesSettings> frames_row;

} // namespace hosts
