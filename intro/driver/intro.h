// The program: start-up, the scene timeline and shutdown, and the white flash between them.
#pragma once

#include <cstdint>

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

// Where the timeline is: the scene it plays, and the counters the scenes take.
struct Timeline {
    int scene = 0;                // 0: before the preparation; 1 to 8: in that scene; 9: done
    const char* txttxt = nullptr; // the content's message, from the preparation on
    std::int16_t txtc = 0;
    std::int16_t xy = 0;
    std::int16_t xy2 = 170;
    std::int16_t k = 0;
    std::int16_t loppu = 0;
    std::int16_t kaanto = 0;
    std::int16_t koko = 0; // the radius scene 2 ended with, which scene 3 shrinks
    std::uint16_t pk = 0;  // the picture's bytes
};
// The timeline from where `t` says: from its start, or, with the show's globals and the machine
// as they were there, from a scene frame's start where timeline_now was seen.
void timeline_from(Timeline t);
// The timeline while it plays (null otherwise), for a viewer that notes where it is.
extern const Timeline* timeline_now;

// Every global of the show back to what a new process starts with, which every play of a run
// starts from: the frame buffer allocated and cleared (shutdown
// frees it), the text layer, glyph tables, shadow palette and trigonometric tables cleared,
// the pentagram's phase 0, every pass on, the working cube as its reference, no picture loaded or
// open. The content shown stays: it is the run's, not the show's state.
void reset_globals();

} // namespace intro
