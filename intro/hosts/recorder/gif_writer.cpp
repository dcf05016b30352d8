// The GIF writer, over giflib: each still the box that changed, with a palette of its own of
// just the colours it has, the pixels it leaves as they were transparent where a palette slot
// is free for it, and its delay in hundredths.
#include "intro/hosts/recorder/picture_writers.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

namespace hosts {
namespace {

struct Output {
    int fd;
    int error = 0; // the first write's errno
};

extern "C" int write_gif_bytes(GifFileType* gif, const GifByteType* bytes, int size) {
    auto& out = *static_cast<Output*>(gif->UserData);
    if (out.error != 0) return 0;
    out.error = write_all(out.fd, {bytes, std::size_t(size)});
    return out.error == 0 ? size : 0;
}

struct CloseGif {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct FreeMap {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// A colour as one number, for the palette's lookup.
std::uint32_t key(pc::Rgb c) {
    return std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

// One still's palette: the distinct colours it shows, the index of each of its own colour
// indices in it, and a free slot for the transparent pixels (-1 when there is none).
struct LocalPalette {
    std::vector<pc::Rgb> colours;
    std::array<std::uint8_t, 256> of_index{};
    int transparent = -1;
};

LocalPalette palette_of(const Still& s, const ScreenBox& box) {
    std::array<bool, 256> used{};
    for (int y = box.y; y < box.y + box.height; ++y)
        for (int x = box.x; x < box.x + box.width; ++x)
            used[s.pixels[std::size_t(y) * pc::screen_width + x]] = true;
    LocalPalette p;
    std::vector<std::uint32_t> keys;
    for (int e = 0; e < 256; ++e) {
        if (!used[e]) continue;
        const std::uint32_t k = key(s.palette[e]);
        auto at = std::find(keys.begin(), keys.end(), k);
        if (at == keys.end()) {
            keys.push_back(k);
            p.colours.push_back(s.palette[e]);
            at = keys.end() - 1;
        }
        p.of_index[e] = static_cast<std::uint8_t>(at - keys.begin());
    }
    if (p.colours.size() < 256) p.transparent = static_cast<int>(p.colours.size());
    return p;
}

int bits_for(std::size_t colours) {
    int bits = 1;
    while ((std::size_t(1) << bits) < colours) ++bits;
    return bits;
}

std::string gif_error(int code, const Output& out) {
    if (out.error != 0) return error_text(out.error);
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "giflib failed";
}

} // namespace

pc::Status write_gif(int fd, const std::vector<Still>& stills, PictureShape shape,
                     const StillsWritten& written) {
    Output out{fd};
    int error = 0;
    std::unique_ptr<GifFileType, CloseGif> gif(EGifOpen(&out, write_gif_bytes, &error));
    if (!gif) return pc::failed(gif_error(error, out));
    const auto failed = [&] { return pc::failed(gif_error(gif->Error, out)); };
    EGifSetGifVersion(gif.get(), true);
    if (EGifPutScreenDesc(gif.get(), shape.width(), shape.height(), 8, 0, nullptr) != GIF_OK)
        return failed();
    // Looping for ever: the application extension browsers read the count from.
    static constexpr GifByteType netscape[] = "NETSCAPE2.0";
    static constexpr GifByteType forever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif.get(), 11, netscape) != GIF_OK ||
        EGifPutExtensionBlock(gif.get(), 3, forever) != GIF_OK ||
        EGifPutExtensionTrailer(gif.get()) != GIF_OK)
        return failed();

    std::vector<GifPixelType> row;
    for (std::size_t i = 0; i < stills.size(); ++i) {
        const Still& s = stills[i];
        const Still* before = i > 0 ? &stills[i - 1] : nullptr;
        const ScreenBox box = changed_box(before, s);
        const LocalPalette p = palette_of(s, box);
        const int bits = bits_for(p.colours.size() + (p.transparent >= 0 ? 1 : 0));
        std::vector<GifColorType> colours(std::size_t(1) << bits);
        for (std::size_t c = 0; c < p.colours.size(); ++c)
            colours[c] = {p.colours[c].r, p.colours[c].g, p.colours[c].b};
        std::unique_ptr<ColorMapObject, FreeMap> map(
            GifMakeMapObject(static_cast<int>(colours.size()), colours.data()));
        if (!map) return pc::failed(error_text(ENOMEM));

        // What stays as the still before left it: transparent, the decoder keeps it.
        const bool see_through = before != nullptr && p.transparent >= 0;
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = static_cast<int>(gif_delay(s));
        control.TransparentColor = see_through ? p.transparent : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK)
            return failed();
        const int width = box.width * shape.scale_x;
        if (EGifPutImageDesc(gif.get(), box.x * shape.scale_x, box.y * shape.scale_y, width,
                             box.height * shape.scale_y, false, map.get()) != GIF_OK)
            return failed();
        row.resize(std::size_t(width));
        for (int y = box.y; y < box.y + box.height; ++y) {
            const std::size_t at = std::size_t(y) * pc::screen_width;
            GifPixelType* o = row.data();
            for (int x = box.x; x < box.x + box.width; ++x) {
                const std::uint8_t e = s.pixels[at + x];
                const bool kept =
                    see_through && before->palette[before->pixels[at + x]] == s.palette[e];
                const auto index = static_cast<GifPixelType>(kept ? p.transparent : p.of_index[e]);
                o = std::fill_n(o, shape.scale_x, index);
            }
            for (int r = 0; r < shape.scale_y; ++r)
                if (EGifPutLine(gif.get(), row.data(), width) != GIF_OK) return failed();
        }
        if (!written(i + 1)) return {};
    }
    GifFileType* last = gif.release();
    if (EGifCloseFile(last, &error) != GIF_OK) return pc::failed(gif_error(error, out));
    return {};
}

} // namespace hosts
