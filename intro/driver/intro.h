// The program: start-up, the scene timeline and shutdown, and the white flash between them.
#pragma once

#include "intro/driver/texts.h" // closing_text

namespace intro {

// Start-up, timeline, shutdown; prints the closing text last.
void main();
// Frame all white, presented, 30 ms, then cleared and presented.
void white_flash();
// The preparation and the eight scenes.
void timeline();

} // namespace intro
