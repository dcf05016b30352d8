// The video's soundtrack over libavcodec's audio encoders and the video's muxer.
#include "intro/hosts/recorder/soundtrack.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace hosts {
namespace {

// Pulls music as interleaved floats, applies volume and fades, converts it to the encoder's sample
// format and muxes the packets beside the video's. add_to must succeed first, then an optional
// skip, then start_at, then write_until as the video grows and once more with `last`. Positions
// inside the class (sent_, end_) count from the music's first sample; first_ is added only to make
// timestamps. Data runs from write_until through encode to drain, which empties the encoder after
// each frame.
constexpr int fade_samples = music::sample_rate / 50; // 20 ms, as the live players fade
constexpr int variable_frame = 4096;                  // a frame's samples where any will do
constexpr std::int64_t aac_bit_rate = 256000;         // transparent for stereo music

std::string av_error(int code) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

// The formats the encoders take that a sample is converted to, the first the encoder has
// chosen: 16-bit for the lossless codecs (what music files hold), floats for AAC.
constexpr AVSampleFormat converted[] = {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_FLTP,
                                        AV_SAMPLE_FMT_FLT};

// The sample formats the encoder takes, ended by AV_SAMPLE_FMT_NONE, or null when it does not
// say; FFmpeg 7.1 asks for them by a call, which replaces the codec's field.
const AVSampleFormat* sample_formats(const AVCodec& codec) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(61, 13, 100)
    const void* formats = nullptr;
    if (avcodec_get_supported_config(nullptr, &codec, AV_CODEC_CONFIG_SAMPLE_FORMAT, 0, &formats,
                                     nullptr) < 0)
        return nullptr;
    return static_cast<const AVSampleFormat*>(formats);
#else
    return codec.sample_fmts;
#endif
}

AVSampleFormat pick_format(const AVCodec& codec) {
    const AVSampleFormat* formats = sample_formats(codec);
    for (AVSampleFormat want : converted)
        for (const AVSampleFormat* f = formats; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f)
            if (*f == want) return want;
    return AV_SAMPLE_FMT_NONE;
}

// Clamped before scaling, since a volume above 1 can push samples out of range and the cast would
// not saturate: 1.5 gives 32767, and -1 gives -32767.
std::int16_t to_s16(float x) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(x, -1.0F, 1.0F) * 32767.0F));
}

} // namespace

Soundtrack::Soundtrack(std::shared_ptr<music::Source> music, double start, float volume)
    : music_(std::move(music)), start_(start), volume_(volume) {}

Soundtrack::~Soundtrack() {
    // These accept null, so an add_to that failed halfway is cleaned up here too. format_ and
    // stream_ are only borrowed: the stream belongs to the format context.
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&encoder_);
}

pc::Status Soundtrack::add_to(AVFormatContext& format, const char* encoder) {
    format_ = &format;
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder);
    if (codec == nullptr)
        return pc::failed(std::string("the installed FFmpeg has no ") + encoder + " encoder");
    const AVSampleFormat sample_format = pick_format(*codec);
    if (sample_format == AV_SAMPLE_FMT_NONE)
        return pc::failed(std::string("the ") + encoder + " encoder takes no samples we give");
    encoder_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (encoder_ == nullptr || frame_ == nullptr || packet_ == nullptr)
        return pc::failed(av_error(AVERROR(ENOMEM)));
    encoder_->sample_rate = music::sample_rate;
    encoder_->sample_fmt = sample_format;
    encoder_->time_base = {1, music::sample_rate};
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (int r = av_channel_layout_copy(&encoder_->ch_layout, &stereo); r < 0)
        return pc::failed(av_error(r));
    AVDictionary* options = nullptr;
    if (codec->id == AV_CODEC_ID_AAC) {
        encoder_->bit_rate = aac_bit_rate;
        // The default coder's search takes a second a show, on the thread that writes the
        // video's frames; at this rate the fast one is as transparent.
        av_dict_set(&options, "aac_coder", "fast", 0);
    }
    if ((format.oformat->flags & AVFMT_GLOBALHEADER) != 0)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(encoder_, codec, &options);
    av_dict_free(&options);
    if (opened < 0)
        return pc::failed(std::string("cannot start the ") + encoder +
                          " encoder: " + av_error(opened));
    stream_ = avformat_new_stream(&format, nullptr);
    if (stream_ == nullptr) return pc::failed(av_error(AVERROR(ENOMEM)));
    if (int r = avcodec_parameters_from_context(stream_->codecpar, encoder_); r < 0)
        return pc::failed(av_error(r));
    stream_->time_base = encoder_->time_base;
    const bool any_size = (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
    frame_size_ = any_size || encoder_->frame_size <= 0 ? variable_frame : encoder_->frame_size;
    frame_->format = sample_format;
    frame_->sample_rate = music::sample_rate;
    frame_->nb_samples = frame_size_;
    if (int r = av_channel_layout_copy(&frame_->ch_layout, &stereo); r < 0)
        return pc::failed(av_error(r));
    if (int r = av_frame_get_buffer(frame_, 0); r < 0) return pc::failed(av_error(r));
    samples_.resize(std::size_t(frame_size_) * music::channels);
    return {};
}

void Soundtrack::skip(std::int64_t samples) {
    // The seek target is a whole position, not a step from the last one: start_ of 10 s and 3 s of
    // samples give 13 s. Timestamps are unaffected, as first_ and sent_ stay put.
    music_->seek(std::llround(start_ * music::sample_rate) + samples);
}

void Soundtrack::start_at(std::int64_t sample) {
    first_ = sample;
}

pc::Status Soundtrack::write_until(std::int64_t sample, bool last) {
    // Without a first frame there is no time to place music at, and a flushed encoder accepts no
    // more frames.
    if (first_ < 0 || ended_) return {};
    const std::int64_t length = std::max<std::int64_t>(sample - first_, 0);
    // Set before the loop below, because encode reads it to shape the fade out.
    if (last) end_ = length;
    // The fade out needs the end: the music waits that far behind the video until it is known.
    const std::int64_t target = last ? length : length - fade_samples;
    // Whole frames only: with 1024-sample frames and a target of 4000, three go out (3072) and the
    // rest waits for a later call.
    while (sent_ + frame_size_ <= target)
        if (pc::Status s = encode(frame_size_); !s.ok()) return s;
    if (!last) return {};
    if (sent_ < target) {
        // The short frame comes last, as fixed-size encoders allow: a final target of 6000 leaves
        // 880 after 5120.
        if (pc::Status s = encode(int(target - sent_)); !s.ok()) return s;
    }
    ended_ = true;
    if (int r = avcodec_send_frame(encoder_, nullptr); r < 0) return pc::failed(av_error(r));
    return drain();
}

// The next `count` samples of the music, faded at its two ends, into the encoder.
pc::Status Soundtrack::encode(int count) {
    music_->read(samples_.data(), std::size_t(count));
    if (!music_->fault().empty()) return pc::failed(music_->fault());
    // The encoder may still hold the previous frame's buffer; writing into it would change samples
    // not yet encoded.
    if (int r = av_frame_make_writable(frame_); r < 0) return pc::failed(av_error(r));
    frame_->nb_samples = count;
    frame_->pts = first_ + sent_;
    const auto format = AVSampleFormat(frame_->format);
    for (int i = 0; i < count; ++i) {
        const std::int64_t at = sent_ + i;
        float gain = volume_;
        if (at < fade_samples) gain *= float(at) / fade_samples;
        // The last sample gets gain 0. Samples sent before end_ was known lie at least
        // fade_samples before the end, so none of them missed its fade. In a very short soundtrack
        // both fades multiply.
        if (end_ > 0 && end_ - 1 - at < fade_samples) gain *= float(end_ - 1 - at) / fade_samples;
        for (int c = 0; c < music::channels; ++c) {
            const float x = samples_[std::size_t(i) * music::channels + std::size_t(c)] * gain;
            switch (format) {
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<std::int16_t*>(frame_->data[0])[i * music::channels + c] =
                    to_s16(x);
                break;
            case AV_SAMPLE_FMT_S16P:
                reinterpret_cast<std::int16_t*>(frame_->extended_data[c])[i] = to_s16(x);
                break;
            case AV_SAMPLE_FMT_FLTP:
                reinterpret_cast<float*>(frame_->extended_data[c])[i] = x;
                break;
            default:
                reinterpret_cast<float*>(frame_->data[0])[i * music::channels + c] = x;
                break;
            }
        }
    }
    sent_ += count;
    if (int r = avcodec_send_frame(encoder_, frame_); r < 0) return pc::failed(av_error(r));
    return drain();
}

pc::Status Soundtrack::drain() {
    for (;;) {
        const int r = avcodec_receive_packet(encoder_, packet_);
        // EAGAIN means the encoder wants more input; EOF follows the flush. Both are the normal
        // way out.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
        if (r < 0) return pc::failed(av_error(r));
        // The muxer may have replaced the stream's time base when the header was written.
        av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        // Takes over the packet's data and leaves packet_ blank, ready for the next round.
        if (int w = av_interleaved_write_frame(format_, packet_); w < 0)
            return pc::failed(av_error(w));
    }
}

} // namespace hosts
