// The FFmpeg side of the video recorder: pixel conversion, the encoders and the muxer.
#include "intro/hosts/recorder/video_writer.h"

#include "intro/hosts/common/workers.h"
#include "intro/hosts/recorder/soundtrack.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/buffer.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace hosts {
namespace {

constexpr AVRational tick{pc::refresh_rate_denominator, pc::refresh_rate_numerator};
constexpr AVRational refresh_rate{pc::refresh_rate_numerator, pc::refresh_rate_denominator};
constexpr AVRational sample_time{1, music::sample_rate};

// A time in ticks as one in samples.
std::int64_t samples_at(long long ticks) {
    return av_rescale_q(ticks, tick, sample_time);
}

// H.264: near-transparent quality (every frame above 40 dB) at three times real time on a
// machine of many cores; "veryfast" makes files a quarter smaller at two thirds of the speed.
// The frame threads wait on the look-ahead unless it has threads of its own (up to 4).
constexpr const char* x264_preset = "superfast";
constexpr const char* x264_crf = "16";
constexpr int most_lookahead_threads = 4;
// FFV1: slices a frame, each with its own checksum, and encoders working on frames side by
// side. Golomb-Rice coding keeps up with the show at 40 times real time; the range coder makes
// files a tenth smaller at two thirds of the speed.
constexpr int ffv1_slices = 4;
constexpr int most_ffv1_encoders = 16;
// The encoders side by side take at most about this much memory; each takes about so many
// bytes a video pixel (its buffers and its two frames, as measured with FFmpeg 5.1).
constexpr double ffv1_memory_budget = 1024.0 * 1024 * 1024;
constexpr double ffv1_bytes_per_pixel = 200;

std::string av_error(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

// The muxer's file, at a place of its own: the writer and the reader that MP4's +faststart
// opens to move the index share the descriptor, not its offset.
struct FileAt {
    int fd;
    std::int64_t at = 0;
};

// FFmpeg 7 (libavformat 61) hands the write callback its bytes as const; 5.1 does not.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const std::uint8_t*;
#else
using WrittenBytes = std::uint8_t*;
#endif

extern "C" int write_at(void* opaque, WrittenBytes data, int size) {
    auto& file = *static_cast<FileAt*>(opaque);
    for (int done = 0; done < size;) {
        const ssize_t n = ::pwrite(file.fd, data + done, size - done, file.at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        done += static_cast<int>(n);
        file.at += n;
    }
    return size;
}

extern "C" int read_at(void* opaque, std::uint8_t* data, int size) {
    auto& file = *static_cast<FileAt*>(opaque);
    ssize_t n = 0;
    do {
        n = ::pread(file.fd, data, size, file.at);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    file.at += n;
    return static_cast<int>(n);
}

extern "C" std::int64_t seek_at(void* opaque, std::int64_t offset, int whence) {
    auto& file = *static_cast<FileAt*>(opaque);
    struct stat st{};
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return ::fstat(file.fd, &st) == 0 ? st.st_size : AVERROR(errno);
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += file.at;
        break;
    case SEEK_END:
        if (::fstat(file.fd, &st) != 0) return AVERROR(errno);
        offset += st.st_size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    return file.at = offset;
}

constexpr int io_buffer_size = 1 << 16;

// An I/O context over `fd`, or null when memory runs out.
AVIOContext* open_file_at(int fd, bool writing) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_size));
    if (buffer == nullptr) return nullptr;
    auto* file = new FileAt{fd};
    AVIOContext* io = avio_alloc_context(buffer, io_buffer_size, writing ? 1 : 0, file, read_at,
                                         writing ? write_at : nullptr, seek_at);
    if (io == nullptr) {
        delete file;
        av_free(buffer);
    }
    return io;
}

void close_file_at(AVIOContext* io) {
    if (io == nullptr) return;
    delete static_cast<FileAt*>(io->opaque);
    av_freep(static_cast<void*>(&io->buffer));
    avio_context_free(&io);
}

// The muxer opens nothing by name but the file it writes, again, for reading.
extern "C" int reopen_for_reading(AVFormatContext* s, AVIOContext** pb, const char* /*url*/,
                                  int flags, AVDictionary** /*options*/) {
    if ((flags & AVIO_FLAG_WRITE) != 0 || s->pb == nullptr) return AVERROR(EPERM);
    *pb = open_file_at(static_cast<FileAt*>(s->pb->opaque)->fd, false);
    return *pb != nullptr ? 0 : AVERROR(ENOMEM);
}

extern "C" int close_reopened(AVFormatContext* /*s*/, AVIOContext* pb) {
    close_file_at(pb);
    return 0;
}

struct FreeAv {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
    void operator()(AVFormatContext* f) const {
        close_file_at(f->pb);
        f->pb = nullptr;
        avformat_free_context(f);
    }
};
template <class T> using AvPtr = std::unique_ptr<T, FreeAv>;

int cores() {
    return static_cast<int>(usable_cpus());
}

// The frames' pixels: one buffer a frame, every plane in it, aligned as the encoders like.
constexpr int frame_align = 64;

} // namespace

VideoSlot::VideoSlot() = default;

VideoSlot::~VideoSlot() {
    av_frame_free(&frame);
    for (AVPacket*& p : packets) av_packet_free(&p);
}

struct VideoWriter::Codecs {
    AvPtr<AVFormatContext> format;
    AVStream* stream = nullptr;
    // With FFV1 every frame stands alone, so each worker has an encoder of its own and the
    // packets are muxed in order; H.264 has one encoder, fed in order, with threads of its own.
    std::vector<AvPtr<AVCodecContext>> encoders;
    bool apart = false;
    bool lossless = false;
    int scale_x = 1, scale_y = 1;
    // Each worker's own pair of frames, used in turn: an encoder keeps a reference to the last
    // frame it was given until it gets the next one.
    std::vector<std::array<AVFrame*, 2>> worker_frames;
    std::vector<int> worker_turns;
    AvPtr<AVPacket> packet;                         // the shared encoder's output
    std::map<std::int64_t, std::int64_t> durations; // its frames', by timestamp
    // The screen pixels under the left and right halves of each chroma sample's two columns,
    // and under its two rows.
    std::vector<int> chroma_left, chroma_right, chroma_top, chroma_bottom;
    // The frames' pixel buffers, taken again once the encoders let go of them: the same few
    // go round for the whole show, rather than new pages every frame.
    AVBufferPool* pixels = nullptr;
    std::unique_ptr<Soundtrack> sound; // with --music
};

pc::Status missing_library(const VideoFormat& format) {
    if (av_guess_format(format.muxer, nullptr, nullptr) == nullptr)
        return pc::failed(std::string("the installed FFmpeg cannot write ") + format.muxer +
                          " files");
    if (avcodec_find_encoder_by_name(format.encoder) == nullptr)
        return pc::failed(std::string("the installed FFmpeg has no ") + format.encoder +
                          " encoder");
    return {};
}

VideoWriter::VideoWriter() : codecs_(std::make_unique<Codecs>()) {}

VideoWriter::~VideoWriter() {
    for (auto& pair : codecs_->worker_frames)
        for (AVFrame*& f : pair) av_frame_free(&f);
    // Buffers still out (in a slot's frame) return to the pool, which goes with the last.
    av_buffer_pool_uninit(&codecs_->pixels);
}

int VideoWriter::workers() const {
    return codecs_->apart ? static_cast<int>(codecs_->encoders.size()) : 2;
}

namespace {

void set_up_encoder(AVCodecContext& c, const VideoFormat& format, int scale_x, int scale_y,
                    bool apart) {
    c.width = pc::screen_width * scale_x;
    c.height = pc::screen_height * scale_y;
    c.time_base = tick;
    c.framerate = refresh_rate;
    // A screen pixel is 6/5 as tall as wide on the 4:3 monitor; scale_y / scale_x of that is
    // in the video's pixels already.
    av_reduce(&c.sample_aspect_ratio.num, &c.sample_aspect_ratio.den, 5LL * scale_y, 6LL * scale_x,
              1 << 16);
    c.color_primaries = AVCOL_PRI_BT709;
    if (format.lossless) {
        c.pix_fmt = AV_PIX_FMT_BGR0;
        c.colorspace = AVCOL_SPC_RGB;
        c.color_range = AVCOL_RANGE_JPEG;
        c.color_trc = AVCOL_TRC_IEC61966_2_1;
        c.level = 3;    // FFV1 version 3
        c.gop_size = 1; // every frame stands alone
        c.slices = ffv1_slices;
        c.thread_count = apart ? 1 : 0;
        av_opt_set(c.priv_data, "slicecrc", "1", 0);
        av_opt_set(c.priv_data, "coder", "rice", 0);
    } else {
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.colorspace = AVCOL_SPC_BT709;
        c.color_range = AVCOL_RANGE_MPEG;
        c.color_trc = AVCOL_TRC_BT709;
        // x264's own count, one and a half frame threads a CPU, from the CPUs it may use.
        c.thread_count = (3 * cores() + 1) / 2;
        c.profile = FF_PROFILE_H264_HIGH;
        av_opt_set(c.priv_data, "preset", x264_preset, 0);
        av_opt_set(c.priv_data, "crf", x264_crf, 0);
        const std::string params =
            "lookahead-threads=" + std::to_string(std::min(cores(), most_lookahead_threads));
        av_opt_set(c.priv_data, "x264-params", params.c_str(), 0);
    }
}

// Which of `screen` pixels each half of a chroma sample lies on, `scale` video pixels each.
void chroma_sources(int samples, int scale, std::vector<int>& first, std::vector<int>& second) {
    first.resize(samples);
    second.resize(samples);
    for (int k = 0; k < samples; ++k) {
        first[k] = 2 * k / scale;
        second[k] = (2 * k + 1) / scale;
    }
}

} // namespace

pc::Status VideoWriter::open(int fd, const VideoFormat& format, int scale_x, int scale_y,
                             std::unique_ptr<Soundtrack> sound) {
    av_log_set_level(AV_LOG_QUIET); // failures come back as one line of ours
    Codecs& c = *codecs_;
    c.lossless = format.lossless;
    c.apart = format.lossless;
    c.scale_x = scale_x;
    c.scale_y = scale_y;
    const AVOutputFormat* muxer = av_guess_format(format.muxer, nullptr, nullptr);
    const AVCodec* codec = avcodec_find_encoder_by_name(format.encoder);
    if (muxer == nullptr || codec == nullptr) return missing_library(format);

    AVFormatContext* raw = nullptr;
    if (int r = avformat_alloc_output_context2(&raw, muxer, nullptr, nullptr); r < 0)
        return pc::failed(av_error(r));
    c.format.reset(raw);
    c.format->pb = open_file_at(fd, true);
    if (c.format->pb == nullptr) return pc::failed(av_error(AVERROR(ENOMEM)));
    c.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    c.format->io_open = reopen_for_reading;
    c.format->io_close2 = close_reopened;
    c.stream = avformat_new_stream(c.format.get(), nullptr);
    c.packet.reset(av_packet_alloc());
    if (c.stream == nullptr || !c.packet) return pc::failed(av_error(AVERROR(ENOMEM)));

    const double pixels = double(pc::video_memory_size) * scale_x * scale_y;
    const int fit = static_cast<int>(ffv1_memory_budget / (ffv1_bytes_per_pixel * pixels));
    const int count = c.apart ? std::clamp(std::min(cores(), fit), 1, most_ffv1_encoders) : 1;
    for (int i = 0; i < count; ++i) {
        AvPtr<AVCodecContext> encoder(avcodec_alloc_context3(codec));
        if (!encoder) return pc::failed(av_error(AVERROR(ENOMEM)));
        set_up_encoder(*encoder, format, scale_x, scale_y, c.apart);
        if ((muxer->flags & AVFMT_GLOBALHEADER) != 0) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int r = avcodec_open2(encoder.get(), codec, nullptr); r < 0)
            return pc::failed(std::string("cannot start the ") + format.encoder +
                              " encoder: " + av_error(r));
        // The stream has one header: every encoder must have made the same.
        const AVCodecContext* first = i == 0 ? encoder.get() : c.encoders[0].get();
        if (encoder->extradata_size != first->extradata_size ||
            (encoder->extradata_size > 0 &&
             std::memcmp(encoder->extradata, first->extradata, encoder->extradata_size) != 0))
            return pc::failed(std::string("the ") + format.encoder +
                              " encoders disagree on the header");
        c.encoders.push_back(std::move(encoder));
    }
    const AVCodecContext& encoder = *c.encoders[0];
    if (int r = avcodec_parameters_from_context(c.stream->codecpar, &encoder); r < 0)
        return pc::failed(av_error(r));
    // The ticks themselves where the container can hold them (MP4 and MOV); Matroska keeps
    // milliseconds whatever is asked.
    c.stream->time_base = {1, pc::refresh_rate_numerator};
    c.stream->sample_aspect_ratio = encoder.sample_aspect_ratio;
    c.stream->avg_frame_rate = refresh_rate;
    if (sound) {
        c.sound = std::move(sound);
        if (pc::Status s = c.sound->add_to(*c.format, format.audio_encoder); !s.ok()) return s;
    }

    AVDictionary* options = nullptr;
    if (std::strcmp(format.muxer, "mp4") == 0)
        av_dict_set(&options, "movflags", "+faststart", 0); // plays while it downloads
    int r = avformat_write_header(c.format.get(), &options);
    av_dict_free(&options);
    if (r < 0) return pc::failed(av_error(r));
    avio_flush(c.format->pb); // a full disk shows now, before the show
    if (c.format->pb->error < 0) return pc::failed(av_error(c.format->pb->error));

    const auto format_of = static_cast<AVPixelFormat>(encoder.pix_fmt);
    const int size =
        av_image_get_buffer_size(format_of, encoder.width, encoder.height, frame_align);
    if (size < 0) return pc::failed(av_error(size));
    // With the padding FFmpeg's own frames have past their last row.
    c.pixels = av_buffer_pool_init(static_cast<std::size_t>(size) + AV_INPUT_BUFFER_PADDING_SIZE,
                                   av_buffer_alloc);
    if (c.pixels == nullptr) return pc::failed(av_error(AVERROR(ENOMEM)));
    c.worker_frames.assign(workers(), {nullptr, nullptr});
    c.worker_turns.assign(workers(), 0);
    chroma_sources(encoder.width / 2, scale_x, c.chroma_left, c.chroma_right);
    chroma_sources(encoder.height / 2, scale_y, c.chroma_top, c.chroma_bottom);
    return {};
}

namespace {

// `frame`, made if it is missing, with pixels of its own to write: its own still, or, while an
// encoder holds them, others from the pool. Every pixel is written after, so none is copied.
pc::Status writable_frame(AVFrame*& frame, const AVCodecContext& shape, AVBufferPool* pool) {
    if (frame == nullptr) {
        frame = av_frame_alloc();
        if (frame == nullptr) return pc::failed(av_error(AVERROR(ENOMEM)));
    } else if (av_frame_is_writable(frame) != 0) {
        return {};
    }
    av_frame_unref(frame);
    frame->format = shape.pix_fmt;
    frame->width = shape.width;
    frame->height = shape.height;
    frame->buf[0] = av_buffer_pool_get(pool);
    if (frame->buf[0] == nullptr) return pc::failed(av_error(AVERROR(ENOMEM)));
    const int r = av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data,
                                       shape.pix_fmt, shape.width, shape.height, frame_align);
    return r < 0 ? pc::failed(av_error(r)) : pc::Status{};
}

} // namespace

namespace {

// FFV1 gives each packet a buffer for the worst case, many times what it holds; a packet
// waiting in a slot keeps only its bytes.
pc::Status tighten(AVPacket* packet) {
    AVPacket* tight = av_packet_alloc();
    if (tight == nullptr) return pc::failed(av_error(AVERROR(ENOMEM)));
    int r = av_new_packet(tight, packet->size);
    if (r >= 0) r = av_packet_copy_props(tight, packet);
    if (r < 0) {
        av_packet_free(&tight);
        return pc::failed(av_error(r));
    }
    std::memcpy(tight->data, packet->data, packet->size);
    av_packet_unref(packet);
    av_packet_move_ref(packet, tight);
    av_packet_free(&tight);
    return {};
}

} // namespace

pc::Status VideoWriter::prepare(int worker, VideoSlot& slot) {
    Codecs& c = *codecs_;
    AVFrame*& frame = c.apart ? c.worker_frames[worker][c.worker_turns[worker]++ % 2] : slot.frame;
    if (pc::Status s = writable_frame(frame, *c.encoders[0], c.pixels); !s.ok()) return s;
    if (c.lossless) {
        convert_rgb(slot, *frame);
    } else {
        convert_yuv(slot, *frame);
    }
    frame->pts = slot.shown.refresh();
    if (!c.apart) return {};

    AVCodecContext* encoder = c.encoders[worker].get();
    if (int r = avcodec_send_frame(encoder, frame); r < 0) return pc::failed(av_error(r));
    for (;;) {
        AVPacket* packet = av_packet_alloc();
        if (packet == nullptr) return pc::failed(av_error(AVERROR(ENOMEM)));
        slot.packets.push_back(packet);
        int r = avcodec_receive_packet(encoder, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            av_packet_free(&slot.packets.back());
            slot.packets.pop_back();
            break;
        }
        if (r < 0) return pc::failed(av_error(r));
        if (pc::Status s = tighten(packet); !s.ok()) return s;
    }
    // Muxed by slot, so a frame must come out as it goes in.
    if (slot.packets.size() != 1) return pc::failed("the encoder did not give one packet a frame");
    return {};
}

void VideoWriter::skip_music(long long ticks) {
    if (codecs_->sound) codecs_->sound->skip(samples_at(ticks));
}

pc::Status VideoWriter::write(VideoSlot& slot) {
    Codecs& c = *codecs_;
    if (c.sound && !c.sound->started()) c.sound->start_at(samples_at(slot.shown.refresh()));
    if (c.apart) {
        pc::Status status;
        for (AVPacket*& packet : slot.packets) {
            if (status.ok()) status = mux(packet, slot.duration);
            av_packet_free(&packet);
        }
        slot.packets.clear();
        return status;
    }
    c.durations[slot.shown.refresh()] = slot.duration;
    if (int r = avcodec_send_frame(c.encoders[0].get(), slot.frame); r < 0)
        return pc::failed(av_error(r));
    return drain(false);
}

pc::Status VideoWriter::drain(bool flushing) {
    Codecs& c = *codecs_;
    if (flushing) {
        if (int r = avcodec_send_frame(c.encoders[0].get(), nullptr); r < 0)
            return pc::failed(av_error(r));
    }
    for (;;) {
        int r = avcodec_receive_packet(c.encoders[0].get(), c.packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
        if (r < 0) return pc::failed(av_error(r));
        long long duration = 0;
        if (auto d = c.durations.find(c.packet->pts); d != c.durations.end()) {
            duration = d->second;
            c.durations.erase(d);
        }
        if (pc::Status s = mux(c.packet.get(), duration); !s.ok()) return s;
    }
}

pc::Status VideoWriter::mux(AVPacket* packet, long long duration) {
    Codecs& c = *codecs_;
    if (duration > 0) packet->duration = duration;
    const long long end = packet->pts + packet->duration;
    av_packet_rescale_ts(packet, tick, c.stream->time_base);
    packet->stream_index = c.stream->index;
    if (int r = av_interleaved_write_frame(c.format.get(), packet); r < 0)
        return pc::failed(av_error(r));
    ++frames_written_;
    ticks_written_ = std::max<long long>(ticks_written_, end);
    // The music as far as the video has come, so that the two interleave.
    if (c.sound) return c.sound->write_until(samples_at(ticks_written_), false);
    return {};
}

pc::Status VideoWriter::finish() {
    Codecs& c = *codecs_;
    if (!c.apart) {
        if (pc::Status s = drain(true); !s.ok()) return s;
    }
    if (c.sound) {
        if (pc::Status s = c.sound->write_until(samples_at(ticks_written_), true); !s.ok())
            return s;
    }
    if (int r = av_write_trailer(c.format.get()); r < 0) return pc::failed(av_error(r));
    avio_flush(c.format->pb);
    if (c.format->pb->error < 0) return pc::failed(av_error(c.format->pb->error));
    return {};
}

void VideoWriter::convert_rgb(const VideoSlot& slot, AVFrame& f) const {
    const Codecs& c = *codecs_;
    std::array<std::array<std::uint8_t, 4>, 256> bgr0{};
    for (int e = 0; e < 256; ++e)
        bgr0[e] = {slot.shown.palette()[e].b, slot.shown.palette()[e].g, slot.shown.palette()[e].r,
                   0};
    for (int y = 0; y < pc::screen_height; ++y) {
        std::uint8_t* first = f.data[0] + std::ptrdiff_t(y) * c.scale_y * f.linesize[0];
        const std::uint8_t* indices = slot.shown.pixels().data() + y * pc::screen_width;
        std::uint8_t* out = first;
        for (int x = 0; x < pc::screen_width; ++x)
            for (int i = 0; i < c.scale_x; ++i, out += 4)
                std::memcpy(out, bgr0[indices[x]].data(), 4);
        for (int r = 1; r < c.scale_y; ++r)
            std::memcpy(first + std::ptrdiff_t(r) * f.linesize[0], first, std::size_t(f.width) * 4);
    }
}

// BT.709 in studio range, as H.264 players expect it; every chroma sample is the mean of the
// four video pixels it covers, kept at 256 times its value until that mean is rounded. A video
// row repeats the one above where both come from one screen row, and a chroma row likewise
// where both cover the same two; the sums of each screen column's two pixels are taken once a
// chroma row, the same integers in another order.
void VideoWriter::convert_yuv(const VideoSlot& slot, AVFrame& f) const {
    const Codecs& c = *codecs_;
    std::array<std::uint8_t, 256> luma{};
    std::array<int, 256> cb{}, cr{};
    for (int e = 0; e < 256; ++e) {
        const double r = slot.shown.palette()[e].r / 255.0, g = slot.shown.palette()[e].g / 255.0,
                     b = slot.shown.palette()[e].b / 255.0;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        luma[e] = static_cast<std::uint8_t>(std::lround(16 + 219 * y));
        cb[e] = static_cast<int>(std::lround(256 * (128 + 224 * (b - y) / 1.8556)));
        cr[e] = static_cast<int>(std::lround(256 * (128 + 224 * (r - y) / 1.5748)));
    }
    for (int y = 0; y < f.height; ++y) {
        std::uint8_t* out = f.data[0] + std::ptrdiff_t(y) * f.linesize[0];
        if (y % c.scale_y != 0) {
            std::memcpy(out, out - f.linesize[0], f.width);
            continue;
        }
        const std::uint8_t* indices =
            slot.shown.pixels().data() + (y / c.scale_y) * pc::screen_width;
        const int scale_x = c.scale_x; // held here: the stores could alias it for the compiler
        for (int x = 0; x < pc::screen_width; ++x) {
            const std::uint8_t v = luma[indices[x]];
            for (int i = 0; i < scale_x; ++i) *out++ = v;
        }
    }
    const int chroma_width = f.width / 2;
    const int* left = c.chroma_left.data();
    const int* right = c.chroma_right.data();
    std::array<int, pc::screen_width> column_cb{}, column_cr{};
    for (int j = 0; j < f.height / 2; ++j) {
        std::uint8_t* u = f.data[1] + std::ptrdiff_t(j) * f.linesize[1];
        std::uint8_t* v = f.data[2] + std::ptrdiff_t(j) * f.linesize[2];
        if (j > 0 && c.chroma_top[j] == c.chroma_top[j - 1] &&
            c.chroma_bottom[j] == c.chroma_bottom[j - 1]) {
            std::memcpy(u, u - f.linesize[1], chroma_width);
            std::memcpy(v, v - f.linesize[2], chroma_width);
            continue;
        }
        const std::uint8_t* top = slot.shown.pixels().data() + c.chroma_top[j] * pc::screen_width;
        const std::uint8_t* bottom =
            slot.shown.pixels().data() + c.chroma_bottom[j] * pc::screen_width;
        for (int x = 0; x < pc::screen_width; ++x) {
            column_cb[x] = cb[top[x]] + cb[bottom[x]];
            column_cr[x] = cr[top[x]] + cr[bottom[x]];
        }
        for (int k = 0; k < chroma_width; ++k) {
            const int l = left[k], r = right[k];
            u[k] = static_cast<std::uint8_t>((column_cb[l] + column_cb[r] + 512) >> 10);
            v[k] = static_cast<std::uint8_t>((column_cr[l] + column_cr[r] + 512) >> 10);
        }
    }
}

} // namespace hosts
