// The window's screenshots, written as --frames writes its files.
#include "intro/hosts/window/screenshots.h"

#include "intro/hosts/common/png_writer.h"
#include "intro/pc/message.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace hosts {
namespace {

// Each pixel 5x6: the 4:3 picture at 1600x1200 with square pixels.
constexpr int shot_across = 5;
constexpr int shot_down = 6;

} // namespace

void Screenshots::take(const pc::Frame& shown, bool exact) {
    // Copies the pixel pointer, not the pixels: an exact shot is written straight from the
    // caller's buffer, and the other fields carry over to an enlarged one.
    pc::Frame frame = shown;
    PixelShape shape = PixelShape::vga;
    if (!exact) {
        frame.width = shot_across * shown.width;
        frame.height = shot_down * shown.height;
        shot_.resize(std::size_t(frame.width) * frame.height);
        for (int y = 0; y < frame.height; ++y) {
            // Integer division repeats each source row six times: output rows 0 to 5 read row 0,
            // rows 6 to 11 read row 1.
            const std::uint8_t* in = shown.pixels + std::size_t(y / shot_down) * shown.width;
            std::uint8_t* out = shot_.data() + std::size_t(y) * frame.width;
            for (int x = 0; x < shown.width; ++x)
                std::fill_n(out + std::size_t(x) * shot_across, shot_across, in[x]);
        }
        frame.pixels = shot_.data();
        shape = PixelShape::square;
    }
    // next_ outlives the call, so the search resumes after the last file written instead of
    // probing from 1 again.
    for (; next_ <= 9999; ++next_) {
        std::array<char, 32> name{};
        std::snprintf(name.data(), name.size(), "screenshot-%04d.png", next_);
        std::error_code ec;
        // A failed check counts as taken, since the name cannot be shown to be free.
        if (std::filesystem::exists(name.data(), ec) || ec) continue;
        pc::Status s = write_indexed_png(name.data(), frame, shape);
        if (!s.ok() && std::filesystem::exists(name.data(), ec)) continue; // taken meanwhile
        if (s.ok()) {
            pc::report(std::string(name.data()) + " holds frame " + std::to_string(shown.number) +
                       " at " + std::to_string(frame.width) + "x" + std::to_string(frame.height));
            // The return below skips the loop's own increment. After a failed write next_ stays,
            // so the next shot tries that number again.
            ++next_;
        } else {
            pc::report("no screenshot: " + s.error);
        }
        return;
    }
    pc::report("no screenshot: screenshot-0001.png to screenshot-9999.png all exist");
}

} // namespace hosts
