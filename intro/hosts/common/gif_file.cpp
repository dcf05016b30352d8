// A GIF file in memory: its blocks, and LZW as GIF codes it (variable-width codes from one bit
// over the palette's, a clear code when the table of 4096 codes is full).
#include "intro/hosts/common/gif_file.h"

#include <algorithm>
#include <array>

namespace hosts {
namespace {

void put16(std::vector<std::uint8_t>& b, int v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The codes packed least significant bit first, in sub-blocks of up to 255 bytes.
class CodeWriter {
  public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(int code, int bits) {
        bits_ |= std::uint32_t(code) << count_;
        count_ += bits;
        while (count_ >= 8) {
            byte(static_cast<std::uint8_t>(bits_));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void finish() {
        if (count_ > 0) byte(static_cast<std::uint8_t>(bits_));
        flush_block();
        out_.push_back(0); // the end of the image's data
    }

  private:
    void byte(std::uint8_t b) {
        block_[size_++] = b;
        if (size_ == 255) flush_block();
    }
    void flush_block() {
        if (size_ == 0) return;
        out_.push_back(static_cast<std::uint8_t>(size_));
        out_.insert(out_.end(), block_.begin(), block_.begin() + size_);
        size_ = 0;
    }
    std::vector<std::uint8_t>& out_;
    std::uint32_t bits_ = 0;
    int count_ = 0;
    std::array<std::uint8_t, 255> block_{};
    int size_ = 0;
};

} // namespace

GifFile::GifFile(int scale_x, int scale_y)
    : scale_x_(scale_x), scale_y_(scale_y), table_(std::size_t(4096) * 256, -1) {
    const char header[] = "GIF89a";
    bytes_.assign(header, header + 6);
    put16(bytes_, pc::screen_width * scale_x);
    put16(bytes_, pc::screen_height * scale_y);
    bytes_.insert(bytes_.end(), {0x70, 0, 0}); // no global palette, 8 bits a colour, no aspect
    // Looping for ever: the application extension browsers read the count from.
    const char netscape[] = "NETSCAPE2.0";
    bytes_.insert(bytes_.end(), {0x21, 0xff, 11});
    bytes_.insert(bytes_.end(), netscape, netscape + 11);
    bytes_.insert(bytes_.end(), {3, 1, 0, 0, 0});
}

void GifFile::add(const Still* before, const Still& still) {
    const GifFrame f = gif_frame(before, still);
    // Graphic control: left in place for the next, the delay, the transparent slot.
    const bool see_through = f.transparent >= 0;
    bytes_.insert(bytes_.end(), {0x21, 0xf9, 4, std::uint8_t(1 << 2 | (see_through ? 1 : 0))});
    put16(bytes_, f.delay);
    bytes_.push_back(static_cast<std::uint8_t>(see_through ? f.transparent : 0));
    bytes_.push_back(0);
    bytes_.push_back(0x2c);
    put16(bytes_, f.box.x * scale_x_);
    put16(bytes_, f.box.y * scale_y_);
    put16(bytes_, f.box.width * scale_x_);
    put16(bytes_, f.box.height * scale_y_);
    bytes_.push_back(static_cast<std::uint8_t>(0x80 | (f.bits - 1))); // its own palette
    for (pc::Rgb c : f.colours) bytes_.insert(bytes_.end(), {c.r, c.g, c.b});
    compress(f);
}

void GifFile::compress(const GifFrame& f) {
    const int min_bits = std::max(2, f.bits);
    const int clear = 1 << min_bits, end = clear + 1;
    bytes_.push_back(static_cast<std::uint8_t>(min_bits));
    CodeWriter out(bytes_);
    std::vector<std::int16_t>& table = table_;
    std::vector<int>& made = made_;
    int next = end + 1, bits = min_bits + 1;
    out.put(clear, bits);
    int prefix = -1;
    const int width = f.box.width * scale_x_;
    for (int y = 0; y < f.box.height * scale_y_; ++y) {
        const std::uint8_t* row = f.indices.data() + std::size_t(y / scale_y_) * f.box.width;
        for (int x = 0; x < width; ++x) {
            const int k = row[x / scale_x_];
            if (prefix < 0) {
                prefix = k;
                continue;
            }
            const std::size_t key = std::size_t(prefix) * 256 + k;
            if (table[key] >= 0) {
                prefix = table[key];
                continue;
            }
            out.put(prefix, bits);
            if (next < 4095) {
                table[key] = static_cast<std::int16_t>(next);
                made.push_back(static_cast<int>(key));
                if (next++ == 1 << bits) ++bits;
            } else {
                out.put(clear, bits);
                for (int m : made) table[m] = -1;
                made.clear();
                next = end + 1;
                bits = min_bits + 1;
            }
            prefix = k;
        }
    }
    out.put(prefix, bits);
    out.put(end, bits);
    out.finish();
    for (int m : made) table[m] = -1;
    made.clear();
}

std::vector<std::uint8_t>& GifFile::finish() {
    bytes_.push_back(0x3b);
    return bytes_;
}

} // namespace hosts
