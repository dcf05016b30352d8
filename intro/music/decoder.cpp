// The soundtrack's decoder over libavformat, libavcodec and libswresample: one packet at a
// time, so that an hour of music costs no more memory than a minute of it.
#include "intro/music/decoder.h"

#include "intro/pc/process.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace music {
namespace {

// FFmpeg reads the music through our own descriptor and opens nothing by name: a name is a
// file, always, never a protocol or a URL (pipe:0/m.flac, http://..., concat:...).
extern "C" int read_music(void* opaque, std::uint8_t* data, int size) {
    const int fd = *static_cast<int*>(opaque);
    ssize_t n = 0;
    do {
        n = ::read(fd, data, std::size_t(size));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    return static_cast<int>(n);
}

extern "C" std::int64_t seek_music(void* opaque, std::int64_t offset, int whence) {
    const int fd = *static_cast<int*>(opaque);
    if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
        struct stat st{};
        return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

// What a demuxer would open beside the file (a playlist's parts, a reference in a QuickTime
// file) is refused: the music is the one file named.
extern "C" int refuse_open(AVFormatContext* /*s*/, AVIOContext** /*pb*/, const char* /*url*/,
                           int /*flags*/, AVDictionary** /*options*/) {
    return AVERROR(EPERM);
}

constexpr int io_buffer_size = 1 << 16;

std::string av_error(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

std::string seconds_text(double s) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.2f s", s);
    return text.data();
}

// A file that ends this much before the length it declares has broken off; less is rounding
// in the container's figures (and the encoder's padding).
constexpr double short_by = 0.5;

// Bytes after the last packet that decoded which are more than a packet and a tag at the end:
// the file is there, but what follows cannot be decoded.
constexpr std::int64_t undecoded_slack = 64 * 1024;

// Why the music breaks off where FFmpeg gave up on it.
std::string why_broken(int code) {
    if (code == AVERROR_INVALIDDATA) return "it cannot be decoded from there";
    return av_error(code);
}

} // namespace

Decoder::~Decoder() {
    swr_free(&swr_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_); // leaves our own I/O context
    if (io_ != nullptr) av_freep(static_cast<void*>(&io_->buffer));
    avio_context_free(&io_);
    if (fd_ >= 0) ::close(fd_);
}

// The file opened for the demuxer, or one line saying why it cannot be. A FIFO waits for its
// writer, as any reader does; a stop signal cuts the wait short.
pc::Status Decoder::open_file(const std::string& name, bool goes_back) {
    const auto cannot = [&](int e) {
        return pc::failed("cannot read " + name + ": " + std::strerror(e));
    };
    do {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    } while (fd_ < 0 && errno == EINTR && pc::waiting_stop_signal() == 0);
    if (fd_ < 0) return cannot(errno);
    struct stat st{};
    if (::fstat(fd_, &st) != 0) return cannot(errno);
    if (S_ISDIR(st.st_mode)) return cannot(EISDIR);
    // A pipe is read once, as it comes: a later start is reached by decoding up to it, but
    // nothing goes back in it.
    const bool seekable = ::lseek(fd_, 0, SEEK_CUR) >= 0;
    if (!seekable && goes_back)
        return pc::failed(name + " is a pipe, which cannot be played again from an earlier " +
                          "point; --loop and --lab need a file");
    auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
    if (buffer != nullptr)
        io_ = avio_alloc_context(buffer, io_buffer_size, 0, &fd_, read_music, nullptr,
                                 seekable ? seek_music : nullptr);
    format_ = avformat_alloc_context();
    if (io_ == nullptr || format_ == nullptr) {
        if (io_ == nullptr) av_free(buffer);
        return pc::failed("cannot read " + name + ": out of memory");
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->io_open = refuse_open;
    return {};
}

pc::Status Decoder::open(const std::string& path, double start, bool goes_back) {
    path_ = path;
    const std::string name = "the music '" + path + "'";
    av_log_set_level(AV_LOG_QUIET); // what goes wrong is said in one line of our own
    if (pc::Status s = open_file(name, goes_back); !s.ok()) return s;
    // Not media at all, as the demuxers see it: none takes it, or the one that does finds
    // nothing it can read in it.
    auto unreadable = [&](int e) {
        if (e == AVERROR_INVALIDDATA || e == AVERROR_EOF)
            return pc::failed(name + " is not audio or video that FFmpeg reads");
        return pc::failed("cannot read " + name + ": " + av_error(e));
    };
    // The name guides the probe, as an ending does; nothing is opened by it.
    if (int e = avformat_open_input(&format_, path.c_str(), nullptr, nullptr); e < 0)
        return unreadable(e);
    if (int e = avformat_find_stream_info(format_, nullptr); e < 0) return unreadable(e);
    const AVCodec* codec = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND) return pc::failed(name + " has no audio");
    if (stream_ < 0 || codec == nullptr)
        return pc::failed("cannot decode the audio of " + name + ": no decoder for it here");
    for (unsigned i = 0; i < format_->nb_streams; ++i)
        if (int(i) != stream_) format_->streams[i]->discard = AVDISCARD_ALL;
    const AVStream* stream = format_->streams[stream_];
    time_base_ = av_q2d(stream->time_base);
    origin_ = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        length_ = double(stream->duration) * time_base_;
    else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0)
        length_ = double(format_->duration) / AV_TIME_BASE;

    codec_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (codec_ == nullptr || frame_ == nullptr || packet_ == nullptr)
        return pc::failed("cannot decode " + name + ": out of memory");
    if (int e = avcodec_parameters_to_context(codec_, stream->codecpar); e < 0)
        return pc::failed("cannot decode " + name + ": " + av_error(e));
    codec_->pkt_timebase = stream->time_base;
    if (int e = avcodec_open2(codec_, codec, nullptr); e < 0)
        return pc::failed("cannot decode " + name + ": " + av_error(e));
    if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0)
        return pc::failed("cannot decode " + name + ": its audio has no sample rate");

    if (length_ > 0 && start >= length_)
        return pc::failed("--music-start " + seconds_text(start) + " is past the end of " + name +
                          " (" + seconds_text(length_) + ")");
    restart(start);
    // The first samples, so that a file that cannot be decoded at all is refused here.
    if (!decode_more() && !fault_.empty()) return pc::failed(fault_);
    return {};
}

void Decoder::restart(double seconds) {
    pending_.clear();
    taken_ = 0;
    ended_ = false;
    flushing_ = false;
    skip_to_ = seconds;
    decoded_ = seconds;
    // Backwards to a point before it; the samples up to it are then dropped one by one. The
    // start of a file just opened needs no seek (nor a file that cannot seek).
    if (seconds > 0 || read_any_) {
        const auto at = origin_ + static_cast<std::int64_t>(seconds / time_base_);
        if (av_seek_frame(format_, stream_, at, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format_, stream_, origin_, AVSEEK_FLAG_BACKWARD);
    }
    avcodec_flush_buffers(codec_);
    swr_free(&swr_);
}

void Decoder::seek(std::int64_t frames) {
    double seconds = double(frames) / sample_rate;
    if (loop_ && length_ > 0) seconds = std::fmod(seconds, length_);
    if (length_ > 0 && seconds >= length_) {
        pending_.clear();
        taken_ = 0;
        ended_ = true;
        return;
    }
    restart(seconds);
}

void Decoder::break_off(const std::string& why) {
    if (fault_.empty())
        fault_ = "the music '" + path_ + "' breaks off at " + seconds_text(decoded_) + ": " + why;
    ended_ = true;
}

// The converter's last samples, and the end of the music: or its start again, looping.
void Decoder::finish() {
    if (swr_ != nullptr) {
        const int64_t left = swr_get_delay(swr_, sample_rate) + 16;
        const std::size_t at = pending_.size();
        pending_.resize(at + std::size_t(left) * channels);
        auto* out = reinterpret_cast<std::uint8_t*>(pending_.data() + at);
        const int got = swr_convert(swr_, &out, int(left), nullptr, 0);
        pending_.resize(at + std::size_t(std::max(got, 0)) * channels);
    }
    if (fault_.empty() && length_ > 0 && decoded_ < length_ - short_by) {
        const std::int64_t size = avio_size(io_);
        if (size > 0 && decodable_end_ > 0 && size - decodable_end_ > undecoded_slack)
            break_off("it cannot be decoded from there");
        else
            break_off("the file ends before its " + seconds_text(length_));
    }
    if (loop_ && fault_.empty() && decoded_ > 0) {
        std::vector<float> tail(pending_.begin() + std::ptrdiff_t(taken_), pending_.end());
        restart(0);
        pending_ = std::move(tail);
        return;
    }
    ended_ = true;
}

// Converts `frame` from its `skip`-th sample on into pending_.
void Decoder::convert(const AVFrame& frame, int skip) {
    if (swr_ == nullptr) {
        AVChannelLayout in = frame.ch_layout;
        AVChannelLayout fallback{};
        if (in.order == AV_CHANNEL_ORDER_UNSPEC || in.nb_channels <= 0) {
            av_channel_layout_default(
                &fallback, in.nb_channels > 0 ? in.nb_channels : codec_->ch_layout.nb_channels);
            in = fallback;
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        const int e =
            swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, sample_rate, &in,
                                AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
        if (e < 0 || swr_init(swr_) < 0) {
            swr_free(&swr_);
            break_off("its samples cannot be converted");
            return;
        }
    }
    const auto format = AVSampleFormat(frame.format);
    const int bytes = av_get_bytes_per_sample(format);
    const int planes = av_sample_fmt_is_planar(format) ? frame.ch_layout.nb_channels : 1;
    const int step = av_sample_fmt_is_planar(format) ? bytes : bytes * frame.ch_layout.nb_channels;
    std::array<const std::uint8_t*, AV_NUM_DATA_POINTERS> in{};
    if (planes > int(in.size())) {
        break_off("it has too many channels");
        return;
    }
    for (int p = 0; p < planes; ++p) in[std::size_t(p)] = frame.extended_data[p] + skip * step;
    const int count = frame.nb_samples - skip;
    const int most = swr_get_out_samples(swr_, count);
    if (most <= 0) return;
    const std::size_t at = pending_.size();
    pending_.resize(at + std::size_t(most) * channels);
    auto* out = reinterpret_cast<std::uint8_t*>(pending_.data() + at);
    const int got = swr_convert(swr_, &out, most, in.data(), count);
    pending_.resize(at + std::size_t(std::max(got, 0)) * channels);
}

// One decoded frame into pending_, if the decoder has one: false when it needs a packet.
bool Decoder::receive() {
    const int e = avcodec_receive_frame(codec_, frame_);
    if (e == AVERROR(EAGAIN)) return false;
    if (e == AVERROR_EOF) {
        finish();
        return true;
    }
    if (e < 0) {
        break_off(why_broken(e));
        return true;
    }
    const int rate = frame_->sample_rate > 0 ? frame_->sample_rate : codec_->sample_rate;
    double t = decoded_;
    if (frame_->best_effort_timestamp != AV_NOPTS_VALUE)
        t = double(frame_->best_effort_timestamp - origin_) * time_base_;
    const double end = t + double(frame_->nb_samples) / rate;
    int skip = 0;
    if (t < skip_to_) skip = int(std::min<double>(frame_->nb_samples, (skip_to_ - t) * rate));
    if (skip < frame_->nb_samples) convert(*frame_, skip);
    decoded_ = std::max(decoded_, end);
    av_frame_unref(frame_);
    return true;
}

// More samples into pending_, reading and decoding as needed: false once there are none.
bool Decoder::decode_more() {
    const std::size_t before = pending_.size();
    while (!ended_ && pending_.size() == before) {
        if (receive()) continue;
        if (flushing_) {
            finish();
            continue;
        }
        const int e = av_read_frame(format_, packet_);
        read_any_ = true;
        if (e == AVERROR_EOF) {
            flushing_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (e < 0) {
            break_off(why_broken(e));
            break;
        }
        if (packet_->stream_index == stream_) {
            // A damaged packet is skipped, as players do; the music goes on after it.
            const int sent = avcodec_send_packet(codec_, packet_);
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(packet_);
                break_off(why_broken(sent));
                break;
            }
            if (sent >= 0 && packet_->pos >= 0)
                decodable_end_ = std::max(decodable_end_, packet_->pos + packet_->size);
        }
        av_packet_unref(packet_);
    }
    return pending_.size() > before;
}

std::size_t Decoder::read(float* out, std::size_t frames) {
    std::size_t done = 0;
    while (done < frames) {
        if (taken_ == pending_.size()) {
            pending_.clear();
            taken_ = 0;
            if (ended_ || !decode_more()) break;
        }
        const std::size_t n = std::min(frames - done, (pending_.size() - taken_) / channels);
        std::copy_n(pending_.data() + taken_, n * channels, out + done * channels);
        taken_ += n * channels;
        done += n;
    }
    std::fill(out + done * channels, out + frames * channels, 0.0F);
    return done;
}

} // namespace music
