// The video reader: libavformat to open, libavcodec to decode.
#include "video_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <memory>

namespace hosts_test {
namespace {

// The text is not empty even for a code FFmpeg has no message for, as av_strerror then writes a
// generic one. That matters because an empty string means success throughout the reader.
std::string av_error(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

// FFmpeg's free functions take the address of the pointer and null it. Here that is the deleter's
// own copy, so the overload for each type only has to pass it on.
struct FreeAv {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
    void operator()(AVFrame* f) const { av_frame_free(&f); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
template <class T> using AvPtr = std::unique_ptr<T, FreeAv>;

// Call open() first, and run() once only if it returned an empty string. The decoder writes its
// findings straight into the caller's VideoInfo, so what was gathered before a failure stays
// there.
class Decoder {
  public:
    Decoder(VideoInfo& info, const FrameVisitor& visit) : info_(info), visit_(visit) {}

    std::string open(const std::string& path) {
        AVFormatContext* raw = nullptr;
        if (int r = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); r < 0)
            return av_error(r);
        // Ownership passes to format_ only here: avformat_open_input allocates the context itself
        // and frees it again when it fails.
        format_.reset(raw);
        if (int r = avformat_find_stream_info(format_.get(), nullptr); r < 0) return av_error(r);
        stream_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0) return "no video stream";
        const AVStream* s = format_->streams[stream_];
        const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
        if (codec == nullptr) return "no decoder";
        codec_.reset(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(codec_.get(), s->codecpar);
        // 0 lets libavcodec choose the number of threads. Threads can hold frames back, which the
        // drain at the end of run() brings out.
        codec_->thread_count = 0;
        if (int r = avcodec_open2(codec_.get(), codec, nullptr); r < 0) return av_error(r);

        info_.codec = codec->name;
        info_.width = s->codecpar->width;
        info_.height = s->codecpar->height;
        const char* pf = av_get_pix_fmt_name(static_cast<AVPixelFormat>(s->codecpar->format));
        // The name is null for a format FFmpeg doesn't know, and a std::string must not be
        // assigned a null pointer.
        info_.pixel_format = pf != nullptr ? pf : "";
        info_.colour_space = av_color_space_name(s->codecpar->color_space);
        AVRational sar =
            av_guess_sample_aspect_ratio(format_.get(), format_->streams[stream_], nullptr);
        info_.sample_aspect = {sar.num, sar.den};
        info_.time_base = {s->time_base.num, s->time_base.den};
        info_.frame_rate = {s->r_frame_rate.num, s->r_frame_rate.den};
        info_.duration = format_->duration / double(AV_TIME_BASE);
        return {};
    }

    std::string run() {
        AvPtr<AVPacket> packet(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        for (;;) {
            int r = av_read_frame(format_.get(), packet.get());
            if (r == AVERROR_EOF) break;
            if (r < 0) return av_error(r);
            if (packet->stream_index == stream_) {
                // The end must be noted before the packet is unreferenced, which resets its times.
                note_end(*packet);
                // The decoder can't refuse the packet for a full output, since receive() has
                // emptied it after each packet before.
                r = avcodec_send_packet(codec_.get(), packet.get());
                av_packet_unref(packet.get());
                if (r < 0) return av_error(r);
                if (std::string why = receive(); !why.empty()) return why;
            } else {
                av_packet_unref(packet.get());
            }
        }
        // A null packet tells the decoder that the input is over. It then gives up the frames it
        // still holds for reordering or in its threads, and receive() runs until AVERROR_EOF.
        if (int r = avcodec_send_packet(codec_.get(), nullptr); r < 0) return av_error(r);
        return receive();
    }

  private:
    // FFmpeg 7.1 gives a file's duration from its streams' own reckoning, which for an edit
    // list differs from 5.1's: the frames' own times say when the last one ends.
    void note_end(const AVPacket& packet) {
        if (packet.pts == AV_NOPTS_VALUE) return;
        const AVRational base = format_->streams[stream_]->time_base;
        // Packets come in decoding order, so with B-frames the last one read need not be the last
        // shown; hence the maximum. With a time base of 1/70, pts 214 and duration 1 end at
        // 215/70, about 3.07 s.
        info_.shown_until =
            std::max(info_.shown_until, double(packet.pts + packet.duration) * av_q2d(base));
    }

    // One packet may give no frame, one or several, so this loops until the decoder wants more
    // input (EAGAIN) or is drained (EOF). Both are normal ends and return an empty string.
    std::string receive() {
        for (;;) {
            int r = avcodec_receive_frame(codec_.get(), frame_.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
            if (r < 0) return av_error(r);
            // Pushed before the visit, so that size() - 1 is this frame's index, counted from 0.
            info_.timestamps.push_back(frame_->best_effort_timestamp);
            // The planes point into frame_ and rgb into rgb_, both reused for the next frame: a
            // visitor must copy what it wants to keep.
            if (visit_) visit_(info_.timestamps.size() - 1, decoded());
            av_frame_unref(frame_.get());
        }
    }

    // BGR0 as RGB triples, anything else as its planes.
    DecodedFrame decoded() {
        DecodedFrame d;
        d.width = frame_->width;
        d.height = frame_->height;
        if (frame_->format != AV_PIX_FMT_BGR0) {
            for (int i = 0; i < 3; ++i) {
                d.planes[i] = frame_->data[i];
                // A stride is the bytes from one row to the next and may exceed the plane's width
                // because of padding.
                d.strides[i] = frame_->linesize[i];
            }
            return d;
        }
        rgb_.resize(std::size_t(d.width) * d.height * 3);
        for (int y = 0; y < d.height; ++y) {
            // Rows are found by linesize, not by width times 4, as they may be padded. The output
            // has no padding.
            const std::uint8_t* in = frame_->data[0] + std::ptrdiff_t(y) * frame_->linesize[0];
            std::uint8_t* out = rgb_.data() + std::size_t(y) * d.width * 3;
            for (int x = 0; x < d.width; ++x, in += 4, out += 3) {
                // The bytes lie as B, G, R and an unused one: 10, 20, 30, 0 becomes 30, 20, 10.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
        d.rgb = rgb_.data();
        return d;
    }

    // Both references must outlive the decoder; read_video holds them for the whole call.
    VideoInfo& info_;
    const FrameVisitor& visit_;
    AvPtr<AVFormatContext> format_;
    AvPtr<AVCodecContext> codec_;
    AvPtr<AVFrame> frame_;
    std::vector<std::uint8_t> rgb_;
    int stream_ = -1;
};

} // namespace

// Failures don't throw but come back in error, next to whatever was read until then.
VideoInfo read_video(const std::string& path, const FrameVisitor& visit) {
    // This level holds for the whole process and stays set after the call.
    av_log_set_level(AV_LOG_QUIET);
    VideoInfo info;
    Decoder decoder(info, visit);
    info.error = decoder.open(path);
    if (info.error.empty()) info.error = decoder.run();
    return info;
}

} // namespace hosts_test
