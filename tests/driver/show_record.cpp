// Prints the golden record of the show: one line a presented frame, its number and the hashes
// of its colour indices and its palette. Usage: show_record PICTURE > show_frames.txt.
#include "show_recording.h"

int main(int argc, char** argv) {
    return show_recording::print_record(argc, argv, "show_record", [](const auto& picture) {
        const auto run = show_recording::run_show(picture);
        std::vector<std::string> lines;
        for (std::size_t n = 0; n < run.frames.size(); ++n)
            lines.push_back(show_recording::line(n + 1, run.frames[n]));
        return lines;
    });
}
