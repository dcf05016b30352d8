// The PCX picture loader and the picture blit.
#include "intro/picture/picture.h"

#include "intro/pc/pc.h"
#include "intro/picture/pcx_format.h"
#include "intro/video/video.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace intro {

std::FILE* fp = nullptr;
std::uint16_t w = 0, h = 0;
std::uint8_t* pcx = nullptr;
std::uint8_t* pic = nullptr;

namespace {

// Back to text mode, the message with the file name and no line end, exit status 1. The
// stream may still be open; the normal exit closes it. For a missing file, a line of the
// system's own after it says where it was looked for.
[[noreturn]] void fail(const char* message, const char* tiedosto, bool missing = false) {
    setmode(3);
    std::fprintf(stderr, message, tiedosto);
    if (missing) pc::report_missing_file(tiedosto);
    std::exit(1);
}

const char* refusal(PcxError error) {
    switch (error) {
    case PcxError::header_cut_short:
        return "Tiedoston %s otsikko on vajaa!!";
    case PcxError::empty_picture:
        return "Tiedoston %s kuva on tyhja!!";
    case PcxError::picture_too_large:
        return "Tiedoston %s kuva on liian suuri!!";
    case PcxError::none:
        break;
    }
    return nullptr;
}

// Opens the picture at `path` for reading without ever waiting on it: null when it cannot be
// had, with `missing` set when nothing is there. A link to nothing is there, named as the
// picture asked for, so it counts as a picture that cannot be read, as a folder does. Opening
// with O_NONBLOCK lets a FIFO without a writer open at once, and anything but a regular file
// (a FIFO, a device, a directory) is then refused, so nothing swapped in after a look at the
// name can make the read block either.
std::FILE* open_picture(const char* path, bool& missing) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat about{};
    if (fd < 0) {
        missing = (errno == ENOENT || errno == ENOTDIR) && ::lstat(path, &about) != 0;
        return nullptr;
    }
    std::FILE* file = nullptr;
    if (::fstat(fd, &about) == 0 && S_ISREG(about.st_mode) &&
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        file = ::fdopen(fd, "rb");
    if (file == nullptr) ::close(fd);
    return file;
}

// The picture's size and pixels from the bytes of its file, into pcx and pic.
void decode_picture(const char* tiedosto, std::span<const std::uint8_t> bytes) {
    const PcxSize size = read_pcx_size(bytes);
    if (size.error != PcxError::none) fail(refusal(size.error), tiedosto);
    w = size.width;
    h = size.height;

    const auto pk = static_cast<std::uint16_t>(w * h);
    pcx = new (std::nothrow) std::uint8_t[pk];
    if (pcx == nullptr) fail("Muisti loppui tiedoston %s kohdalla", tiedosto);
    pic = new (std::nothrow) std::uint8_t[pk];
    if (pic == nullptr) fail("Muisti loppui tiedoston %s kohdalla", tiedosto);

    decode_pcx_pixels(bytes, {pcx, pk});
}

} // namespace

void avaapcx(const char* tiedosto) {
    bool missing = false;
    fp = open_picture(pc::file_path(tiedosto).c_str(), missing);
    if (fp == nullptr)
        fail(missing ? "Tiedosto %s puuttuu!!" : "Tiedostoa %s ei voi lukea!!", tiedosto, missing);

    // Nothing past the longest data a 65535-pixel picture can use is ever read.
    const std::unique_ptr<std::uint8_t[]> file(new (std::nothrow)
                                                   std::uint8_t[pcx_longest_useful_file]);
    if (!file) fail("Muisti loppui tiedoston %s kohdalla", tiedosto);
    const std::size_t length = std::fread(file.get(), 1, pcx_longest_useful_file, fp);
    if (std::ferror(fp)) fail("Tiedostoa %s ei voi lukea!!", tiedosto);
    decode_picture(tiedosto, std::span<const std::uint8_t>(file.get(), length));
    std::fclose(fp);
    fp = nullptr;
}

void avaapcx(const char* tiedosto, std::span<const std::uint8_t> data) {
    if (data.empty()) return avaapcx(tiedosto);
    decode_picture(tiedosto, data.first(std::min(data.size(), pcx_longest_useful_file)));
}

void naytapcx(std::int16_t xx, std::int16_t yy) {
    if (pcx == nullptr) return;
    // Column by column. A row reaching past column 319 goes on at the start of the next frame
    // row, since the frame is one run of bytes; a byte that would land before the first or
    // after the last picture byte is dropped. A picture no wider than the frame puts every pixel
    // on a byte of its own, so the order does not matter and rows are copied whole.
    if (w <= 320) {
        for (std::int32_t y = 0; y < h; ++y) {
            const std::int32_t start = (std::int32_t{yy} + y) * 320 + std::int32_t{xx};
            const std::int32_t from = std::max<std::int32_t>(0, -start);
            const std::int32_t to = std::min<std::int32_t>(w, picture_bytes - start);
            if (from < to)
                std::memcpy(dbuf + (start + from), pcx + y * w + from,
                            static_cast<std::size_t>(to - from));
        }
        return;
    }
    for (std::uint16_t x = 0; x < w; ++x) {
        for (std::uint16_t y = 0; y < h; ++y) {
            const std::int32_t at = (std::int32_t{yy} + y) * 320 + std::int32_t{xx} + x;
            if (at < 0 || at >= picture_bytes) continue;
            dbuf[at] = pcx[std::uint32_t{y} * w + x];
        }
    }
}

} // namespace intro
