// libFuzzer target for the program's command line: the input split at NUL bytes into the
// arguments after "velmoran", through the parser, whose answer must keep the rules --help states.
#include "intro/hosts/command_line.h"
#include "intro/hosts/host_table.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool rule) {
    if (!rule) std::abort(); // the fuzzer keeps the input that broke it
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"velmoran"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 0) words.push_back(word);
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const auto parsed = hosts::parse_command_line(static_cast<int>(words.size()), argv.data());
    if (const int* status = std::get_if<int>(&parsed)) {
        require(*status == 0 || *status == 2);
        return 0;
    }
    const hosts::Settings& s = std::get<hosts::Settings>(parsed);
    const pc::MachineOptions& m = s.machine;
    require(std::isfinite(m.fps) && m.fps >= 0 && (m.fps == 0 || std::isfinite(1.0 / m.fps)));
    require(!m.key_after || *m.key_after >= 0);
    const hosts::VideoSettings& v = s.video;
    require((v.scale_x == 0) == (v.scale_y == 0));
    require(v.scale_x >= 0 && v.scale_x <= 8 && v.scale_y >= 0 && v.scale_y <= 8);
    const bool video = s.host != nullptr && std::string_view(s.host->name) == "video";
    require(video || (!v.force && v.scale_x == 0));
    // A host option's value is given, unless the host can go without one (--window alone).
    const bool frames = s.host != nullptr && std::string_view(s.host->name) == "frames";
    require(!video || !v.file.empty());
    require(!frames || !s.frames.dir.empty());
    const hosts::WindowSettings& w = s.window;
    require((w.width == 0) == (w.height == 0) && w.width >= 0 && w.height >= 0);
    require(w.scale >= 0 && w.scale <= 8 && (w.scale == 0 || w.width == 0));
    const std::string& d = s.terminal.draw;
    require(d.empty() || d == "half" || d == "sextant" || d == "sixel" || d == "kitty");
    return 0;
}
