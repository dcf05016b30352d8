// The video's soundtrack: the music of --music encoded into the same file as the frames (FLAC,
// ALAC or AAC), its first sample at the first frame's time, ended with the video and faded in
// and out over 20 ms so that neither end clicks.
#pragma once

#include "intro/music/source.h"
#include "intro/pc/status.h"

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace hosts {

class Soundtrack {
  public:
    // `start` and `volume` as --music-start and --volume give them: seconds and a factor.
    Soundtrack(std::unique_ptr<music::Source> music, double start, float volume);
    ~Soundtrack();
    Soundtrack(const Soundtrack&) = delete;
    Soundtrack& operator=(const Soundtrack&) = delete;

    // Adds the audio stream, encoded with `encoder`, to `format` before its header is written.
    pc::Status add_to(AVFormatContext& format, const char* encoder);

    // A clip from the middle of the show starts `samples` into the music, as far as its first
    // frame is into the show.
    void skip(std::int64_t samples);

    // The first frame's time, in samples: the music's first sample goes there.
    void start_at(std::int64_t sample);
    bool started() const { return first_ >= 0; }

    // Encodes and muxes the music up to `sample` (a time in samples, as start_at's), all but
    // the fade at its end, which waits for the video's end. `last`: the video ends at
    // `sample`, so does the music, faded out, and the encoder is drained.
    pc::Status write_until(std::int64_t sample, bool last);

  private:
    pc::Status encode(int count);
    pc::Status drain();

    std::unique_ptr<music::Source> music_;
    double start_;
    float volume_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* encoder_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int frame_size_ = 0;         // samples a frame the encoder takes
    bool ended_ = false;         // the last frame has gone to the encoder
    std::int64_t first_ = -1;    // the first frame's time, in samples; -1: not yet known
    std::int64_t sent_ = 0;      // samples given to the encoder
    std::int64_t end_ = 0;       // where the music ends once the video's end is known; 0 before
    std::vector<float> samples_; // a frame's, interleaved, as the music gives them
};

} // namespace hosts
