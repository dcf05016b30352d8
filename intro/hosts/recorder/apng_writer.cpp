// The APNG writer: the chunks written here, the image data compressed by libdeflate on worker
// threads, several stills at once. Each still is the box that changed since the one before,
// drawn over it; truecolour, or indexed when every colour of the range fits one palette (an
// APNG has one for all its frames).
#include "intro/hosts/common/workers.h"
#include "intro/hosts/recorder/picture_writers.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <tuple>

namespace hosts {
namespace {

// libdeflate's level for the frames (bench/README.md has the sizes and times behind it).
constexpr int apng_compression_level = 9;
// Stills compressed ahead of the one being written, at most, for each worker.
constexpr std::size_t ahead_per_worker = 2;

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::uint32_t v) {
    b.insert(b.end(),
             {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

void put16(Bytes& b, std::uint16_t v) {
    b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
}

// A chunk: its length, its type and data, their CRC.
void chunk(Bytes& out, const char (&type)[5], const Bytes& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

// The nearest fraction of a second with a numerator and a denominator of 16 bits to
// `refreshes` of the monitor (500/35043 s for one), the smaller denominator on a tie.
std::pair<std::uint16_t, std::uint16_t> delay_fraction(long long refreshes) {
    const long long num = refreshes * pc::refresh_rate_denominator;
    const long long den = pc::refresh_rate_numerator;
    long long best_n = 0, best_d = 1, best_error = -1; // |n/d - num/den| * den = error / d
    for (long long d = 1; d <= 65535; ++d) {
        const long long n = (2 * num * d + den) / (2 * den);
        if (n > 65535) break;
        const long long error = std::llabs(n * den - num * d);
        if (best_error < 0 || error * best_d < best_error * d) {
            best_n = n;
            best_d = d;
            best_error = error;
        }
    }
    return {static_cast<std::uint16_t>(best_n), static_cast<std::uint16_t>(best_d)};
}

// The colours of every still when they fit one palette, else none.
std::vector<pc::Rgb> one_palette(const std::vector<Still>& stills) {
    std::vector<std::uint32_t> keys;
    for (const Still& s : stills) {
        std::array<bool, 256> used{};
        for (std::uint8_t e : s.pixels) used[e] = true;
        for (int e = 0; e < 256; ++e) {
            if (!used[e]) continue;
            const pc::Rgb c = s.palette[e];
            keys.push_back(std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b);
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        if (keys.size() > 256) return {};
    }
    std::vector<pc::Rgb> colours;
    colours.reserve(keys.size());
    for (std::uint32_t k : keys)
        colours.push_back({std::uint8_t(k >> 16), std::uint8_t(k >> 8), std::uint8_t(k)});
    return colours;
}

struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One worker's buffers: the box's rows, filtered, and their compressed bytes.
struct Packer {
    std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor{
        libdeflate_alloc_compressor(apng_compression_level)};
    Bytes filtered, previous_row, row;
    std::array<Bytes, 5> candidates; // the row under each filter
};

struct Encoded {
    ScreenBox box;
    Bytes data; // zlib's stream of the box's rows
    bool failed = false;
};

class ApngEncoder {
  public:
    ApngEncoder(const std::vector<Still>& stills, PictureShape shape)
        : stills_(stills), shape_(shape), palette_(one_palette(stills)) {
        if (!palette_.empty())
            for (const Still& s : stills) {
                auto& index = indices_.emplace_back();
                for (int e = 0; e < 256; ++e)
                    index[e] = static_cast<std::uint8_t>(
                        std::lower_bound(palette_.begin(), palette_.end(), s.palette[e],
                                         [](pc::Rgb a, pc::Rgb b) {
                                             return std::tie(a.r, a.g, a.b) <
                                                    std::tie(b.r, b.g, b.b);
                                         }) -
                        palette_.begin());
            }
    }

    bool indexed() const { return !palette_.empty(); }
    const std::vector<pc::Rgb>& palette() const { return palette_; }
    int bytes_per_pixel() const { return indexed() ? 1 : 3; }

    // The still's box, its rows filtered and compressed.
    void encode(Packer& p, std::size_t i, Encoded& out) const {
        const Still& s = stills_[i];
        out.box = changed_box(i > 0 ? &stills_[i - 1] : nullptr, s);
        const int bpp = bytes_per_pixel();
        const std::size_t stride = std::size_t(out.box.width) * shape_.scale_x * bpp;
        const int rows = out.box.height * shape_.scale_y;
        p.filtered.resize((stride + 1) * rows);
        p.previous_row.assign(stride, 0);
        p.row.resize(stride);
        std::uint8_t* o = p.filtered.data();
        for (int r = 0; r < rows; ++r) {
            if (r % shape_.scale_y == 0) {
                const std::uint8_t* in =
                    s.pixels.data() +
                    std::size_t(out.box.y + r / shape_.scale_y) * pc::screen_width + out.box.x;
                std::uint8_t* w = p.row.data();
                for (int x = 0; x < out.box.width; ++x) {
                    if (indexed()) {
                        w = std::fill_n(w, shape_.scale_x, indices_[i][in[x]]);
                        continue;
                    }
                    const pc::Rgb c = s.palette[in[x]];
                    for (int k = 0; k < shape_.scale_x; ++k) {
                        *w++ = c.r;
                        *w++ = c.g;
                        *w++ = c.b;
                    }
                }
            }
            o = filter_row(p.row, p.previous_row, bpp, p.candidates, o);
            p.previous_row = p.row;
        }
        out.data.resize(libdeflate_zlib_compress_bound(p.compressor.get(), p.filtered.size()));
        const std::size_t size =
            libdeflate_zlib_compress(p.compressor.get(), p.filtered.data(), p.filtered.size(),
                                     out.data.data(), out.data.size());
        out.failed = size == 0;
        out.data.resize(size);
    }

  private:
    // The row filtered by whichever of PNG's five filters leaves the smallest sum of its bytes
    // taken as signed, libpng's rule; a row equal to the one above is all zeros by "up".
    static std::uint8_t* filter_row(const Bytes& row, const Bytes& above, int bpp,
                                    std::array<Bytes, 5>& candidates, std::uint8_t* out) {
        const std::size_t n = row.size();
        if (row == above) {
            *out++ = 2;
            return std::fill_n(out, n, 0);
        }
        std::array<long, 5> cost{};
        for (int f = 0; f < 5; ++f) {
            Bytes& c = candidates[f];
            c.resize(n);
            for (std::size_t x = 0; x < n; ++x) {
                const int a = x >= std::size_t(bpp) ? row[x - bpp] : 0;
                const int b = above[x];
                const int cc = x >= std::size_t(bpp) ? above[x - bpp] : 0;
                int predicted = 0;
                switch (f) {
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    predicted = (a + b) / 2;
                    break;
                case 4: {
                    const int pa = std::abs(b - cc), pb = std::abs(a - cc),
                              pc = std::abs(a + b - 2 * cc);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : cc;
                    break;
                }
                default:
                    break;
                }
                c[x] = static_cast<std::uint8_t>(row[x] - predicted);
                cost[f] += c[x] < 128 ? c[x] : 256 - c[x];
            }
        }
        const auto best =
            static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
        *out++ = static_cast<std::uint8_t>(best);
        return std::copy(candidates[best].begin(), candidates[best].end(), out);
    }

    const std::vector<Still>& stills_;
    PictureShape shape_;
    std::vector<pc::Rgb> palette_;
    std::vector<std::array<std::uint8_t, 256>> indices_; // each still's, into palette_
};

} // namespace

pc::Status write_apng(int fd, const std::vector<Still>& stills, PictureShape shape,
                      const StillsWritten& written) {
    const ApngEncoder encoder(stills, shape);
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes data;
    put32(data, static_cast<std::uint32_t>(shape.width()));
    put32(data, static_cast<std::uint32_t>(shape.height()));
    data.insert(data.end(), {8, std::uint8_t(encoder.indexed() ? 3 : 2), 0, 0, 0});
    chunk(out, "IHDR", data);
    // The pixels' shape: the VGA's 6:5 tall, scale_y / scale_x of it in the picture's pixels.
    data.clear();
    put32(data, static_cast<std::uint32_t>(6 * shape.scale_x));
    put32(data, static_cast<std::uint32_t>(5 * shape.scale_y));
    data.push_back(0);
    chunk(out, "pHYs", data);
    data.clear();
    put32(data, static_cast<std::uint32_t>(stills.size()));
    put32(data, 0); // plays for ever
    chunk(out, "acTL", data);
    if (encoder.indexed()) {
        data.clear();
        for (pc::Rgb c : encoder.palette()) data.insert(data.end(), {c.r, c.g, c.b});
        chunk(out, "PLTE", data);
    }
    if (int error = write_all(fd, out); error != 0) return pc::failed(error_text(error));

    // The workers compress stills in turn, a few ahead of the one written; this thread writes
    // them in order.
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::size_t, Encoded> done;
    std::size_t next = 0, writing = 0;
    bool stop = false;
    Workers workers;
    const unsigned count = std::max(1U, std::min<unsigned>(usable_cpus(), 16));
    const auto work = [&](unsigned /*worker*/) {
        Packer packer;
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] {
                    return stop || next >= stills.size() ||
                           next < writing + ahead_per_worker * count;
                });
                if (stop || next >= stills.size()) return;
                i = next++;
            }
            Encoded e;
            try {
                e.failed = !packer.compressor;
                if (!e.failed) encoder.encode(packer, i, e);
            } catch (const std::bad_alloc&) {
                e.failed = true;
            }
            std::lock_guard lock(mutex);
            done.emplace(i, std::move(e));
            changed.notify_all();
        }
    };
    try {
        workers.start(count, work);
    } catch (const std::system_error& e) {
        return pc::failed(std::string("cannot start its threads: ") + e.what());
    }
    const auto halt = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        workers.join();
    };
    std::uint32_t sequence = 0;
    std::map<long long, std::pair<std::uint16_t, std::uint16_t>> delays; // by refreshes
    for (std::size_t i = 0; i < stills.size(); ++i) {
        Encoded e;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done.count(i) != 0; });
            e = std::move(done.at(i));
            done.erase(i);
            writing = i + 1;
            changed.notify_all();
        }
        if (e.failed) {
            halt();
            return pc::failed(error_text(ENOMEM));
        }
        out.clear();
        data.clear();
        put32(data, sequence++);
        put32(data, static_cast<std::uint32_t>(e.box.width * shape.scale_x));
        put32(data, static_cast<std::uint32_t>(e.box.height * shape.scale_y));
        put32(data, static_cast<std::uint32_t>(e.box.x * shape.scale_x));
        put32(data, static_cast<std::uint32_t>(e.box.y * shape.scale_y));
        const long long refreshes = stills[i].end - stills[i].start;
        auto delay = delays.find(refreshes);
        if (delay == delays.end())
            delay = delays.emplace(refreshes, delay_fraction(refreshes)).first;
        const auto [num, den] = delay->second;
        put16(data, num);
        put16(data, den);
        data.push_back(0); // dispose: none, the next is drawn over it
        data.push_back(0); // blend: source, the box replaced
        chunk(out, "fcTL", data);
        if (i == 0) {
            chunk(out, "IDAT", e.data); // the first still is the default image too
        } else {
            data.clear();
            put32(data, sequence++);
            data.insert(data.end(), e.data.begin(), e.data.end());
            chunk(out, "fdAT", data);
        }
        if (int error = write_all(fd, out); error != 0) {
            halt();
            return pc::failed(error_text(error));
        }
        if (!written(i + 1)) {
            halt();
            return {};
        }
    }
    halt();
    out.clear();
    chunk(out, "IEND", {});
    if (int error = write_all(fd, out); error != 0) return pc::failed(error_text(error));
    return {};
}

} // namespace hosts
