// The program: start-up, the scene timeline and shutdown, and the white flash between them.
#pragma once

namespace intro {

// Start-up, timeline, shutdown; prints the closing text last.
void main();
// Start-up: the tables built, the frame buffer cleared, mode 13h.
void start();
// Shutdown: the white flash, text mode, the frame buffer freed, the closing text.
void finish();
// Shutdown after the flash: text mode, the frame buffer freed, the closing text.
void shut_down();
// Frame all white, presented, 30 ms, then cleared and presented.
void white_flash();
// The preparation and the eight scenes.
void timeline();

// Every global of the show back to what a new process starts with, which every play of a run
// starts from: the frame buffer allocated and cleared (shutdown
// frees it), the text layer, glyph tables, shadow palette and trigonometric tables cleared,
// the pentagram's phase 0, every pass on, the working cube as its reference, no picture loaded or
// open. The content shown stays: it is the run's, not the show's state.
void reset_globals();

} // namespace intro
