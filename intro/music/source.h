// The soundtrack's samples as its players and the recorder take them: interleaved stereo floats
// at one rate, whatever the file holds. Virtual, so that code in another module can call it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace music {

constexpr int sample_rate = 48000;
constexpr int channels = 2;

class Source {
  public:
    Source() = default;
    virtual ~Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Writes `frames` stereo frames into `out`: the music, then silence once it has ended or
    // broken off. Answers how many were music.
    virtual std::size_t read(float* out, std::size_t frames) = 0;

    // Goes on from `frames` stereo frames into the file (past its end: silence; with the loop,
    // that point of the file as it repeats).
    virtual void seek(std::int64_t frames) = 0;

    // What cut the music short, as one line naming the file and where ("" when nothing did):
    // a read that failed, or an end before the length the file declares.
    virtual const std::string& fault() const = 0;

    // The music ran out (and does not loop).
    virtual bool ended() const = 0;
};

// The music opened for a run, as a host that puts it into its file takes it (the recorder).
struct Opened {
    std::shared_ptr<Source> source; // null: no music
    double start = 0.0;             // --music-start: where in the file the show's start is
    float volume = 1.0F;            // --volume, as a factor
};

} // namespace music
