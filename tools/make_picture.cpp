// Writes the show's picture: assets/picture.txt in, intro.pcx out, with the fire palette the
// show loads stored in the file so that image viewers show the picture in its colours.
// Usage: make_picture PICTURE.txt OUT.pcx (or --help). A fault is reported as PICTURE.txt:LINE:
// what, status 1, and OUT.pcx is left as it was.
#include "intro/palette/palette.h"
#include "intro/pc/machine.h"
#include "intro/pc/message.h"
#include "intro/pc/null_host.h"
#include "tools/pcx_writer.h"
#include "tools/picture_text.h"
#include "tools/tool_args.h"
#include "tools/tool_files.h"

#include <string>

namespace {

// The DAC after the show's own palette load, widened to 8 bits as a monitor shows it.
std::array<tools::Rgb8, 256> fire_palette() {
    pc::Machine machine(pc::make_null_host(), {0.0, {}});
    const pc::UseMachine use(machine);
    machine.set_mode(0x13);
    intro::tulli2();
    const pc::Palette shown = machine.vga().palette();
    std::array<tools::Rgb8, 256> palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = {shown[i].r, shown[i].g, shown[i].b};
    return palette;
}

constexpr tools::ToolUsage usage{
    "make_picture", "PICTURE.txt OUT.pcx",
    "Writes the show's picture from its text form (assets/picture.txt) as a PCX with the fire\n"
    "palette. A fault is reported as PICTURE.txt:LINE, and OUT.pcx stays as it was; a picture\n"
    "that breaks a rule at the head of assets/picture.txt is written with a warning.\n"};

int run(int argc, char** argv) {
    const auto args = tools::tool_operands(argc, argv, usage);
    if (const int* status = std::get_if<int>(&args)) return *status;
    const auto& operands = std::get<std::vector<std::string>>(args);
    const std::string& source = operands[0];
    const auto text = tools::read_source(source, usage.name);
    if (!text) return 1;

    const auto parsed = tools::parse_picture_text(*text);
    if (const auto* error = std::get_if<tools::PictureError>(&parsed)) {
        pc::report(source + ':' + std::to_string(error->line) + ": " + error->message, usage.name);
        return 1;
    }
    const auto& picture = std::get<tools::TextPicture>(parsed);
    for (const std::string& warning : tools::picture_warnings(picture))
        pc::report(std::string(source).append(": warning: ").append(warning), usage.name);
    const auto bytes =
        tools::encode_pcx(picture.width, picture.height, picture.pixels, fire_palette());
    if (!tools::write_file(
            operands[1],
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        pc::report(operands[1] + ": cannot be written", usage.name);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::run_tool("make_picture", run, argc, argv);
}
