// Draws the picture and the texts the way the show does, through the fire palette, into one
// PPM image for a look at the assets without running the show: on top the opening frame (the
// picture complete where scene 1 draws it, the message in both its colours), below the credits
// frame. Usage: asset_preview OUT.ppm (or --help), run where intro.pcx is.
#include "intro/driver/content.h"
#include "intro/driver/passes.h"
#include "intro/driver/scenes.h"
#include "intro/palette/palette.h"
#include "intro/pc/machine.h"
#include "intro/pc/message.h"
#include "intro/pc/null_host.h"
#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"
#include "tools/tool_args.h"
#include "tools/tool_files.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr tools::ToolUsage usage{
    "asset_preview", "OUT.ppm",
    "Draws the picture (intro.pcx, from the current directory) and the show's texts as the show\n"
    "does, through the fire palette, into one 320x400 PPM image: the opening frame on top, the\n"
    "credits below. cmake --build build --target preview writes build/asset-preview.ppm.\n"};

void opening_frame() {
    intro::cleer();
    std::memcpy(intro::pcx, intro::pic, std::size_t{intro::w} * intro::h);
    intro::naytapcx(intro::picture_x, intro::picture_y);
    intro::picicleer();
    // Both colours the message flickers between, one above the other.
    intro::showstring1(10, 10, intro::content->message.c_str());
    intro::showstring2(10, 24, intro::content->message.c_str());
    intro::text_over();
}

void credits_frame() {
    intro::cleer();
    intro::show_credits();
}

void append_shown_frame(std::string& ppm, pc::Machine& machine) {
    intro::p();
    const pc::Palette palette = machine.vga().palette();
    for (const std::uint8_t index : machine.vga().memory_view())
        ppm.append({static_cast<char>(palette[index].r), static_cast<char>(palette[index].g),
                    static_cast<char>(palette[index].b)});
}

} // namespace

int main(int argc, char** argv) {
    const auto args = tools::tool_operands(argc, argv, usage);
    if (const int* status = std::get_if<int>(&args)) return *status;
    const std::string& out = std::get<std::vector<std::string>>(args)[0];
    // The loader's own message for a missing file is the show's, without a line end.
    if (!std::filesystem::is_regular_file("intro.pcx")) {
        pc::report("no intro.pcx here; run it at the top of the tree", usage.name);
        return 1;
    }

    pc::Machine machine(pc::make_null_host(), {0.0, {}});
    const pc::UseMachine use(machine);
    intro::setmode(0x13);
    intro::tulli2();
    intro::avaapcx(intro::content->picture.c_str(), intro::content->picture_data);
    std::memcpy(intro::pic, intro::pcx, std::size_t{intro::w} * intro::h);
    intro::getchars1(static_cast<signed char>(255));
    intro::getchars2(static_cast<signed char>(128));
    intro::getchars(static_cast<signed char>(255));

    std::string ppm = "P6\n320 400\n255\n";
    opening_frame();
    append_shown_frame(ppm, machine);
    credits_frame();
    append_shown_frame(ppm, machine);

    if (!tools::write_file(out, ppm)) {
        pc::report(out + ": cannot be written", usage.name);
        return 1;
    }
    return 0;
}
