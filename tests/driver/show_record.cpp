// Prints the golden record of the show: one line a presented frame, its number and the hashes
// of its colour indices and its palette. Usage: show_record PICTURE.
#include "show_recording.h"

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: show_record PICTURE > show_frames.txt\n");
        return 2;
    }
    const std::filesystem::path picture = argv[1];
    if (!std::filesystem::is_regular_file(picture)) {
        std::fprintf(stderr, "show_record: no picture at '%s'\n", argv[1]);
        return 1;
    }
    try {
        const auto run = show_recording::run_show(picture);
        for (std::size_t n = 0; n < run.frames.size(); ++n)
            std::printf("%s\n", show_recording::line(n + 1, run.frames[n]).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "show_record: %s\n", e.what());
        return 1;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
