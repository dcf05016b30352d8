// Prints the record of the frames' PNG files: one line a presented frame, its number, the hash
// of the file the PNG writer makes of it and the file's size, as show_png_files.txt holds them.
// Usage: show_png_record PICTURE > show_png_files.txt.
#include "intro/hosts/common/png_writer.h"
#include "tests/driver/show_recording.h"

#include <stdexcept>

int main(int argc, char** argv) {
    return show_recording::print_record(argc, argv, "show_png_record", [](const auto& picture) {
        hosts::PngEncoder encoder;
        std::vector<std::uint8_t> png;
        std::vector<std::string> lines;
        std::string error;
        show_recording::run_show(picture, {}, [&](const pc::Frame& frame) {
            if (pc::Status s = encoder.encode(frame, png); !s.ok() && error.empty())
                error = s.error;
            lines.push_back(show_recording::file_line(lines.size() + 1, png));
        });
        if (!error.empty()) throw std::runtime_error("cannot encode a frame: " + error);
        return lines;
    });
}
