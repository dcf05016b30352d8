// The FFmpeg side of the video recorder: a presentation's colours as the video's pixels,
// encoded, and muxed into one file. The recorder host (recorder.cpp) feeds it from its threads.
#pragma once

#include "intro/hosts/common/frame_copy.h"
#include "intro/hosts/recorder/video_format.h"
#include "intro/pc/status.h"
#include "intro/pc/vga.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFrame;
struct AVPacket;

namespace hosts {

class Soundtrack;

// One presentation on its way into the file, and what has been made of it so far.
struct VideoSlot {
    VideoSlot();
    ~VideoSlot();
    VideoSlot(const VideoSlot&) = delete;
    VideoSlot& operator=(const VideoSlot&) = delete;

    FrameCopy shown;        // its refresh, the first to show it, is its timestamp in ticks
    long long duration = 1; // ticks until the next presentation replaced it
    long sequence = 0;      // its place in the file, from 0

    AVFrame* frame = nullptr;       // the video's pixels
    std::vector<AVPacket*> packets; // encoded already, where frames are encoded apart
};

// Every call answers fine or, in a few words, what went wrong.
class VideoWriter {
  public:
    VideoWriter();
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Sets up the encoders and writes the file's header to the file open for reading and
    // writing on `fd`, which stays open until the writer is gone. FFmpeg is never given a name
    // to open, so no name is ever taken for a protocol's (pipe:, file:, http:...).
    // With `sound`, the music is the file's sound, in the format's audio encoding.
    pc::Status open(int fd, const VideoFormat& format, int scale_x, int scale_y,
                    std::unique_ptr<Soundtrack> sound = nullptr);
    // A clip's first frame is `ticks` into the show: so is its music. Before the first write.
    void skip_music(long long ticks);
    // How many threads may prepare slots at once, each with its own number.
    int workers() const;
    // Converts the slot's pixels and, where every frame stands alone, encodes them with the
    // worker's own encoder. Any number of workers at once.
    pc::Status prepare(int worker, VideoSlot& slot);
    // Puts a prepared slot into the file. One at a time, in sequence.
    pc::Status write(VideoSlot& slot);
    // Drains the encoder, writes the trailer and closes the file.
    pc::Status finish();

    long frames_written() const { return frames_written_; }
    long long ticks_written() const { return ticks_written_; } // where the last frame ends

  private:
    struct Codecs;
    pc::Status mux(AVPacket* packet, long long duration);
    pc::Status drain(bool flushing);
    void convert_rgb(const VideoSlot& slot, AVFrame& frame) const;
    void convert_yuv(const VideoSlot& slot, AVFrame& frame) const;

    std::unique_ptr<Codecs> codecs_;
    std::atomic<long> frames_written_{0};
    std::atomic<long long> ticks_written_{0};
};

// "" when the installed libraries have the format's container and encoder.
pc::Status missing_library(const VideoFormat& format);

} // namespace hosts
