// Indexed PNG encoding: libpng writes the chunks, in memory kept between frames, libdeflate
// compresses the rows; and files that appear whole or not at all.
#include "intro/hosts/common/png_writer.h"

#include "intro/hosts/common/files.h"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <span>
#include <unistd.h>

namespace hosts {

// Memory for one frame's libpng and zlib state, handed out in order and taken back all at once
// before the next frame. The blocks stay, so every frame after the first reuses the same pages.
class PngMemory {
  public:
    void* allocate(std::size_t size) {
        size = (size + alignment - 1) / alignment * alignment;
        while (current_ < blocks_.size() && blocks_[current_].size - used_ < size) {
            ++current_;
            used_ = 0;
        }
        if (current_ == blocks_.size()) {
            const std::size_t block_size = std::max(size, typical_block);
            try {
                blocks_.push_back(
                    {std::make_unique_for_overwrite<std::byte[]>(block_size), block_size});
            } catch (const std::bad_alloc&) {
                return nullptr; // libpng reports "Out of Memory"
            }
            used_ = 0;
        }
        void* p = blocks_[current_].data.get() + used_;
        used_ += size;
        return p;
    }
    void take_back_all() {
        current_ = 0;
        used_ = 0;
    }

  private:
    struct Block {
        std::unique_ptr<std::byte[]> data; // aligned for any type, as operator new[] gives
        std::size_t size;
    };
    static constexpr std::size_t alignment = alignof(std::max_align_t);
    // libpng's state is a few KB (it never starts zlib: the rows come compressed), so one block
    // holds a frame's.
    static constexpr std::size_t typical_block = std::size_t{64} << 10;
    std::vector<Block> blocks_;
    std::size_t current_ = 0;
    std::size_t used_ = 0;
};

namespace {

png_voidp allocate_kept(png_structp png, png_alloc_size_t size) {
    return static_cast<PngMemory*>(png_get_mem_ptr(png))->allocate(size);
}

void free_kept(png_structp /*png*/, png_voidp /*block*/) {} // taken back before the next frame

// Where libpng's callbacks leave the bytes and the first error.
struct PngSink {
    std::vector<std::uint8_t>* bytes = nullptr;
    std::array<char, 200> error{};
};

void on_png_error(png_structp png, png_const_charp text) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->error.data(), sink->error.size(), "%s", text);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp /*png*/, png_const_charp /*text*/) {}

void on_png_write(png_structp png, png_bytep data, std::size_t size) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    bool stored = true;
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored) png_error(png, "out of memory");
}

void on_png_flush(png_structp /*png*/) {}

// The rows as the image data holds them before compression: each a filter byte and the row
// through that filter. Sub (each index less the one to its left) for every row: the effects'
// palettes are ramps, so neighbouring indices are near each other and their differences repeat
// far more than the indices do. Sub alone made the show's files smaller than libpng's choice of
// filter for each row, and costs nothing to choose.
void filter_rows(const pc::Frame& frame, std::vector<std::uint8_t>& rows) {
    const auto width = static_cast<std::size_t>(frame.width);
    rows.resize((width + 1) * static_cast<std::size_t>(frame.height));
    std::uint8_t* out = rows.data();
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = frame.pixels + y * frame.width;
        *out++ = PNG_FILTER_VALUE_SUB;
        out[0] = row[0];
        for (std::size_t x = 1; x < width; ++x)
            out[x] = static_cast<std::uint8_t>(row[x] - row[x - 1]);
        out += width;
    }
}

// libpng reports errors by longjmp, so nothing here may own a resource with a destructor.
bool write_chunks(const pc::Frame& frame, const png_color* colours, PixelShape shape,
                  std::span<const std::uint8_t> image_data, PngMemory& memory, PngSink& sink) {
    memory.take_back_all();
    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &sink, on_png_error,
                                                on_png_warning, &memory, allocate_kept, free_kept);
    if (png == nullptr) {
        std::snprintf(sink.error.data(), sink.error.size(), "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(sink.error.data(), sink.error.size(), "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, on_png_write, on_png_flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    if (shape == PixelShape::vga) {
        png_set_pHYs(png, info, png_pixels_per_unit_x, png_pixels_per_unit_y,
                     PNG_RESOLUTION_UNKNOWN);
    } else {
        png_set_pHYs(png, info, 1, 1, PNG_RESOLUTION_UNKNOWN);
    }
    png_write_info(png, info);
    // The image data, compressed already, in one chunk; then the end. libpng frames each with
    // its length and checksum.
    static constexpr std::array<png_byte, 5> idat{'I', 'D', 'A', 'T', '\0'};
    static constexpr std::array<png_byte, 5> iend{'I', 'E', 'N', 'D', '\0'};
    png_write_chunk(png, idat.data(), image_data.data(), image_data.size());
    png_write_chunk(png, iend.data(), nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string reason(int error_number) {
    return std::strerror(error_number);
}

// An open file descriptor, closed when it goes.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Closes now, reporting what close() says (a late write error on some file systems).
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// A file being written under a temporary name; removed unless it was moved into place.
class PartialFile {
  public:
    explicit PartialFile(std::string path) : path_(std::move(path)) {}
    ~PartialFile() {
        if (!placed_) ::unlink(path_.c_str());
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const std::string& path() const { return path_; }
    void placed() { placed_ = true; }

  private:
    std::string path_;
    bool placed_ = false;
};

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates a new hidden file beside `path` for its bytes; answers the descriptor, or -1 with
// errno set. A name already taken (a run killed mid-write) is skipped, never reused.
int create_partial(const std::string& path, std::string& partial_path) {
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string stem = dir + "." + name + ".partial-" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        partial_path = stem + std::to_string(attempt);
        int fd = ::open(partial_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

void PngEncoder::FreeCompressor::operator()(libdeflate_compressor* c) const {
    libdeflate_free_compressor(c);
}

PngEncoder::PngEncoder(int level) : level_(level), memory_(std::make_unique<PngMemory>()) {}

PngEncoder::~PngEncoder() = default;

pc::Status PngEncoder::encode(const pc::Frame& frame, std::vector<std::uint8_t>& png,
                              PixelShape shape) {
    png.clear();
    if (!compressor_) {
        compressor_.reset(libdeflate_alloc_compressor(level_));
        if (!compressor_) return pc::failed("out of memory");
    }
    filter_rows(frame, rows_);
    // Room for the worst case, kept at that size: only the bytes written are read.
    image_data_.resize(libdeflate_zlib_compress_bound(compressor_.get(), rows_.size()));
    const std::size_t size = libdeflate_zlib_compress(compressor_.get(), rows_.data(), rows_.size(),
                                                      image_data_.data(), image_data_.size());
    if (size == 0) return pc::failed("the compressed rows outgrew their bound");

    const pc::Palette& palette = frame.palette;
    std::array<png_color, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    PngSink sink;
    sink.bytes = &png;
    if (!write_chunks(frame, colours.data(), shape, {image_data_.data(), size}, *memory_, sink)) {
        png.clear();
        return pc::failed(sink.error.data());
    }
    return {};
}

pc::Status PngEncoder::write(const std::string& path, const pc::Frame& frame, PixelShape shape) {
    std::vector<std::uint8_t>& png = bytes_;
    if (pc::Status s = encode(frame, png, shape); !s.ok())
        return pc::failed("cannot encode '" + path + "': " + s.error);

    std::string partial_path;
    FileDescriptor fd(create_partial(path, partial_path));
    if (fd.get() < 0) return pc::failed("cannot write '" + path + "': " + reason(errno));
    PartialFile partial(partial_path);
    if (!write_all(fd.get(), png.data(), png.size()) || !fd.close())
        return pc::failed("cannot write '" + path + "': " + reason(errno));
    if (int error = move_without_replacing(partial.path(), path); error != 0) {
        if (error == EEXIST) return pc::failed("'" + path + "' already exists; not replaced");
        return pc::failed("cannot write '" + path + "': " + reason(error));
    }
    partial.placed();
    return {};
}

pc::Status encode_indexed_png(const pc::Frame& frame, std::vector<std::uint8_t>& png) {
    return PngEncoder().encode(frame, png);
}

pc::Status write_indexed_png(const std::string& path, const pc::Frame& frame, PixelShape shape) {
    return PngEncoder().write(path, frame, shape);
}

pc::Status write_rgba_png(const std::string& path, const std::vector<std::uint8_t>& rgba, int width,
                          int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return pc::failed("cannot write '" + path + "': the picture's size is not its pixels'");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    errno = 0;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        const std::string why = errno != 0 ? reason(errno) : std::string(image.message);
        return pc::failed("cannot write '" + path + "': " + why);
    }
    return {};
}

} // namespace hosts
