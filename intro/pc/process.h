// What the process must have before anything else runs: its three standard descriptors.
#pragma once

namespace pc {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no file or socket
// opened later takes its number (an X connection on descriptor 1 would get the closing text in
// its protocol stream). Each is opened against its use, as on a closed descriptor: reading
// descriptor 0 or writing descriptor 1 or 2 still fails with EBADF, and a failed closing text
// is still reported. Call it first thing in main.
void hold_standard_descriptors();

} // namespace pc
