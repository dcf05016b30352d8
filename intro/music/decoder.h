// The soundtrack's samples: any audio file FFmpeg's libraries read, decoded as it is played
// (never loaded whole) and resampled to the one format the players take.
#pragma once

#include "intro/music/source.h"
#include "intro/pc/status.h"

#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace music {

class Decoder final : public Source {
  public:
    Decoder() = default;
    ~Decoder() override;
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens the file `path` at `start` seconds into it, or fails with one line naming the file
    // and what is wrong with it (missing, not media, no audio, the start past its end, a pipe
    // where the run `goes_back` in the music).
    pc::Status open(const std::string& path, double start, bool goes_back = false);

    // At the end, starts again from the file's beginning instead of falling silent.
    void set_loop(bool loop) { loop_ = loop; }

    std::size_t read(float* out, std::size_t frames) override;
    void seek(std::int64_t frames) override;
    const std::string& fault() const override { return fault_; }
    bool ended() const override { return ended_ && pending_.size() == taken_; }

  private:
    pc::Status open_file(const std::string& name, bool goes_back);
    bool decode_more();
    bool receive();
    void convert(const AVFrame& frame, int skip);
    void finish();
    void restart(double seconds);
    void break_off(const std::string& why);

    std::string path_;
    int fd_ = -1;
    AVIOContext* io_ = nullptr; // reads fd_
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int stream_ = -1;
    double time_base_ = 0;           // seconds a tick of the stream's timestamps
    std::int64_t origin_ = 0;        // the stream's first timestamp: 0 s of the music
    double length_ = 0;              // seconds, as the file declares them; 0: unknown
    double skip_to_ = 0;             // decoded samples before this point are dropped
    double decoded_ = 0;             // seconds of the file decoded so far
    std::int64_t decodable_end_ = 0; // the end of the furthest packet the decoder took, in bytes
    bool flushing_ = false;          // the last packet has gone to the decoder
    bool read_any_ = false;          // a packet has been read since the file was opened
    bool ended_ = false;
    bool loop_ = false;
    std::string fault_;
    std::vector<float> pending_; // converted, not yet read
    std::size_t taken_ = 0;      // of pending_, in floats
};

} // namespace music
