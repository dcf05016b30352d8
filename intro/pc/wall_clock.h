// The one wall clock the machine and every host read.
#pragma once

namespace pc {

// Seconds on a steady clock, from an arbitrary start.
double wall_seconds();

} // namespace pc
