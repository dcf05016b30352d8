// The GIF writer, over giflib: each still as gif_frame() plans it (the box that changed, a
// palette of its own, the pixels left as they were transparent), its delay in hundredths.
#include "intro/hosts/recorder/picture_writers.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace hosts {
namespace {

// The state giflib hands back to the write callback through UserData. Closing the GIF can still
// write, so this has to outlive the handle: write_gif declares it first, and it is destroyed last.
struct Output {
    int fd;
    int error = 0; // the first write's errno
};

extern "C" int write_gif_bytes(GifFileType* gif, const GifByteType* bytes, int size) {
    auto& out = *static_cast<Output*>(gif->UserData);
    // Once a write has failed, nothing more goes to fd and the first errno stays. Returning fewer
    // bytes than asked is how giflib learns of the failure.
    if (out.error != 0) return 0;
    out.error = write_all(out.fd, {bytes, std::size_t(size)});
    return out.error == 0 ? size : 0;
}

// Closes the handle on the early returns. The close's own error is dropped, since the caller
// already has its status.
struct CloseGif {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct FreeMap {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

std::string gif_error(int code, const Output& out) {
    // The errno says why a write failed, where giflib's code says only that it did. GifErrorString
    // answers null for a code it doesn't know.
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
    // Reads gif->Error when called, so it works only while gif still owns the handle.
    const auto failed = [&] { return pc::failed(gif_error(gif->Error, out)); };
    // The looping, delay and transparency extensions belong to GIF89a, and the version goes out
    // with the screen descriptor, so it is set first.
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
        const GifFrame f = gif_frame(i > 0 ? &stills[i - 1] : nullptr, stills[i]);
        std::vector<GifColorType> colours;
        colours.reserve(f.colours.size());
        for (pc::Rgb c : f.colours) colours.push_back({c.r, c.g, c.b});
        // giflib copies the colours, and accepts only a power of two of them, so f.colours must
        // have such a size.
        std::unique_ptr<ColorMapObject, FreeMap> map(
            GifMakeMapObject(static_cast<int>(colours.size()), colours.data()));
        if (!map) return pc::failed(error_text(ENOMEM));
        // What stays as the still before left it is transparent: the decoder keeps it.
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = f.delay;
        control.TransparentColor = f.transparent >= 0 ? f.transparent : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // A graphics control block applies to the image after it, so it precedes the descriptor.
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK)
            return failed();
        const int width = f.box.width * shape.scale_x;
        if (EGifPutImageDesc(gif.get(), f.box.x * shape.scale_x, f.box.y * shape.scale_y, width,
                             f.box.height * shape.scale_y, false, map.get()) != GIF_OK)
            return failed();
        row.resize(std::size_t(width));
        for (int y = 0; y < f.box.height; ++y) {
            const std::uint8_t* in = f.indices.data() + std::size_t(y) * f.box.width;
            GifPixelType* o = row.data();
            // Scaled 2 by 3, indices 7 9 become the row 7 7 9 9, which is put three times.
            for (int x = 0; x < f.box.width; ++x) o = std::fill_n(o, shape.scale_x, in[x]);
            for (int r = 0; r < shape.scale_y; ++r)
                if (EGifPutLine(gif.get(), row.data(), width) != GIF_OK) return failed();
        }
        // A false answer ends the run early with success, and CloseGif finishes the file.
        if (!written(i + 1)) return {};
    }
    // EGifCloseFile frees the handle, so gif gives it up first or CloseGif would close it again.
    // Closing writes the trailer, so its failure is reported.
    GifFileType* last = gif.release();
    if (EGifCloseFile(last, &error) != GIF_OK) return pc::failed(gif_error(error, out));
    return {};
}

} // namespace hosts
