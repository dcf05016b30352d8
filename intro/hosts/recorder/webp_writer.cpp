// The animated WebP writer, over libwebp's animation encoder: lossless frames, each still at
// its start in milliseconds, the encoder cutting each down to what changed.
#include "intro/hosts/recorder/picture_writers.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <memory>

namespace hosts {
namespace {

// libwebp's lossless effort, 0 to 9: 7 is method 4 at quality 90, a little smaller than 6, the
// library's own default, for a tenth more time; 9 takes minutes (bench/README.md).
constexpr int webp_lossless_level = 7;

struct FreeEncoder {
    void operator()(WebPAnimEncoder* e) const { WebPAnimEncoderDelete(e); }
};

struct Picture {
    WebPPicture p{};
    Picture() { WebPPictureInit(&p); }
    ~Picture() { WebPPictureFree(&p); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
};

struct Data {
    WebPData d{};
    Data() { WebPDataInit(&d); }
    ~Data() { WebPDataClear(&d); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
};

std::string encoder_error(WebPAnimEncoder* e) {
    const char* text = WebPAnimEncoderGetError(e);
    return text != nullptr && *text != '\0' ? text : "libwebp failed";
}

// The still's colours, each screen pixel scale_x by scale_y, as ARGB.
void fill(WebPPicture& p, const Still& s, PictureShape shape) {
    for (int y = 0; y < shape.height(); ++y) {
        std::uint32_t* out = p.argb + std::ptrdiff_t(y) * p.argb_stride;
        const std::uint8_t* in =
            s.pixels.data() + std::size_t(y / shape.scale_y) * pc::screen_width;
        for (int x = 0; x < pc::screen_width; ++x) {
            const pc::Rgb c = s.palette[in[x]];
            const std::uint32_t argb =
                0xff000000U | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
            for (int i = 0; i < shape.scale_x; ++i) *out++ = argb;
        }
    }
}

} // namespace

pc::Status write_webp(int fd, const std::vector<Still>& stills, PictureShape shape,
                      const StillsWritten& written) {
    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (WebPAnimEncoderOptionsInit(&options) == 0 || WebPConfigInit(&config) == 0 ||
        WebPConfigLosslessPreset(&config, webp_lossless_level) == 0)
        return pc::failed("the installed libwebp is not the one built against");
    options.anim_params.loop_count = 0; // for ever
    options.allow_mixed = 0;            // every frame lossless
    config.exact = 1;
    std::unique_ptr<WebPAnimEncoder, FreeEncoder> encoder(
        WebPAnimEncoderNew(shape.width(), shape.height(), &options));
    if (!encoder) return pc::failed(error_text(ENOMEM));
    Picture picture;
    picture.p.use_argb = 1;
    picture.p.width = shape.width();
    picture.p.height = shape.height();
    if (WebPPictureAlloc(&picture.p) == 0) return pc::failed(error_text(ENOMEM));
    for (std::size_t i = 0; i < stills.size(); ++i) {
        fill(picture.p, stills[i], shape);
        const auto at = static_cast<int>(in_units(stills[i].start, 1000));
        if (WebPAnimEncoderAdd(encoder.get(), &picture.p, at, &config) == 0)
            return pc::failed(encoder_error(encoder.get()));
        // The file is written once assembled: these count the stills encoded so far.
        if (!written(i)) return {};
    }
    const auto end = static_cast<int>(stills.empty() ? 0 : in_units(stills.back().end, 1000));
    Data data;
    if (WebPAnimEncoderAdd(encoder.get(), nullptr, end, nullptr) == 0 ||
        WebPAnimEncoderAssemble(encoder.get(), &data.d) == 0)
        return pc::failed(encoder_error(encoder.get()));
    if (int error = write_all(fd, {data.d.bytes, data.d.size}); error != 0)
        return pc::failed(error_text(error));
    written(stills.size());
    return {};
}

} // namespace hosts
