// What the command line asked of the soundtrack: the file, where in it to start, how loud.
#pragma once

#include <string>

namespace music {

struct MusicSettings {
    std::string file;       // --music FILE; "": no soundtrack
    double start = 0.0;     // --music-start SECONDS: the point of the file the show starts at
    double volume = 1.0;    // --volume PERCENT, as a factor
    bool loop = false;      // --loop: the music plays on, the file looping
    bool goes_back = false; // --loop or --lab: the music is played again from earlier points
    bool start_given = false, volume_given = false;
};

} // namespace music
