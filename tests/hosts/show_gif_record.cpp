// Prints the record of the GIF the page's lab saves of scene 2 (presentations 181 to 215, at
// 5x6), as web/test/page_gif.txt holds it: "181 215 HASH SIZE", the FNV-1a hash of the file's
// bytes and their count. scripts/cpus runs it on other CPUs, whose byte order LZW's codes and
// the file's numbers must not depend on. Usage: show_gif_record PICTURE.
#include "intro/hosts/common/gif_file.h"
#include "tests/driver/show_recording.h"

int main(int argc, char** argv) {
    return show_recording::print_record(argc, argv, "show_gif_record", [](const auto& picture) {
        constexpr long first = 181, last = 215;
        hosts::StillCollector stills(hosts::gif_every);
        long n = 0;
        show_recording::run_show(
            picture, {},
            [&](const pc::Frame& frame) {
                if (++n >= first && n <= last) stills.add(frame);
            },
            pc::refresh_hz);
        const std::vector<hosts::Still>& s = stills.finish();
        hosts::GifFile file(5, 6);
        for (std::size_t i = 0; i < s.size(); ++i) file.add(i > 0 ? &s[i - 1] : nullptr, s[i]);
        const std::vector<std::uint8_t>& bytes = file.finish();
        char hash[17];
        std::snprintf(
            hash, sizeof hash, "%016llx",
            static_cast<unsigned long long>(show_recording::fnv1a(bytes.data(), bytes.size())));
        return std::vector<std::string>{std::to_string(first) + " " + std::to_string(last) + " " +
                                        hash + " " + std::to_string(bytes.size())};
    });
}
