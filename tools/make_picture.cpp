// Writes the show's picture: assets/picture.txt in, intro.pcx out, with the fire palette the
// show loads stored in the file so that image viewers show the picture in its colours.
// Usage: make_picture PICTURE.txt OUT.pcx. A fault is reported as PICTURE.txt:LINE: what,
// status 1, and OUT.pcx is left as it was.
#include "intro/palette/palette.h"
#include "intro/platform/machine.h"
#include "tools/pcx_writer.h"
#include "tools/picture_text.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The DAC after the show's own palette load, widened to 8 bits as a monitor shows it.
std::array<tools::Rgb8, 256> fire_palette() {
    platform::Machine machine(platform::make_null_backend(), {0.0, {}});
    const platform::UseMachine use(machine);
    machine.set_mode(0x13);
    intro::tulli2();
    const platform::Palette shown = machine.vga().palette();
    std::array<tools::Rgb8, 256> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = {shown[i].r, shown[i].g, shown[i].b};
    return palette;
}

// Written beside the target and renamed over it, so a failed run leaves no half file.
bool write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

int run(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_picture PICTURE.txt OUT.pcx\n";
        return 2;
    }
    const std::string source = argv[1];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << source << ": cannot be read\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    const auto parsed = tools::parse_picture_text(text.str());
    if (const auto* error = std::get_if<tools::PictureError>(&parsed)) {
        std::cerr << source << ':' << error->line << ": " << error->message << '\n';
        return 1;
    }
    const auto& picture = std::get<tools::TextPicture>(parsed);
    // The show's loader reads a row's padding byte as one more pixel.
    if (picture.width % 2 != 0) {
        std::cerr << source << ": the picture is " << picture.width
                  << " wide; the show needs an even width\n";
        return 1;
    }
    const auto bytes =
        tools::encode_pcx(picture.width, picture.height, picture.pixels, fire_palette());
    if (!write_file(argv[2], bytes)) {
        std::cerr << argv[2] << ": cannot be written\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "make_picture: " << error.what() << '\n';
        return 1;
    }
}
