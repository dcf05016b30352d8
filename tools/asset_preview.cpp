// Draws the picture and the texts the way the show does, through the fire palette, into one
// PPM image for a look at the assets without running the show: on top the opening frame (the
// picture complete at (120, 75), the message in both its colours), below the credits frame.
// Usage: asset_preview OUT.ppm, run where intro.pcx is.
#include "intro/palette/palette.h"
#include "intro/pc/machine.h"
#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

constexpr const char* message = "Kuvitelkaa, etta kuulette hyvaa musaa";

// The text layer's rows 0..49 over the frame, zero transparent.
void layer_over_frame() {
    for (int i = 0; i < 16000; ++i)
        if (intro::pici[i] != 0) intro::dbuf[i] = intro::pici[i];
}

void opening_frame() {
    intro::cleer();
    std::memcpy(intro::pcx, intro::pic, std::size_t{intro::w} * intro::h);
    intro::naytapcx(120, 75);
    intro::picicleer();
    intro::showstring1(10, 10, message);
    intro::showstring2(10, 24, message);
    layer_over_frame();
}

void credits_frame() {
    intro::cleer();
    intro::showstring(140, 85, "Koodi:");
    intro::showstring(140, 115, "MoTTi");
}

void append_shown_frame(std::vector<std::uint8_t>& rgb, pc::Machine& machine) {
    intro::p();
    const pc::Palette palette = machine.vga().palette();
    for (const std::uint8_t index : machine.vga().memory_view())
        rgb.insert(rgb.end(), {palette[index].r, palette[index].g, palette[index].b});
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: asset_preview OUT.ppm\n";
        return 2;
    }
    pc::Machine machine(pc::make_null_host(), {0.0, {}});
    const pc::UseMachine use(machine);
    intro::setmode(0x13);
    intro::tulli2();
    intro::avaapcx("intro.pcx");
    std::memcpy(intro::pic, intro::pcx, std::size_t{intro::w} * intro::h);
    intro::getchars1(-1);
    intro::getchars2(-128);
    intro::getchars(-1);

    std::vector<std::uint8_t> rgb;
    opening_frame();
    append_shown_frame(rgb, machine);
    credits_frame();
    append_shown_frame(rgb, machine);

    std::ofstream out(argv[1], std::ios::binary);
    out << "P6\n320 400\n255\n";
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (!out.flush()) {
        std::cerr << argv[1] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
