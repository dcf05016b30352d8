// Makes the program's icon from its own picture: intro.pcx drawn through the fire palette as
// the show draws it, a square around it at the screen's 5:6 pixel shape, area-sampled to each
// icon size. Writes ICON_DIR/NxN/apps/velmoran.png for the hicolor theme and a header with the
// 64x64 icon that the window sets. Usage: make_icon HEADER ICON_DIR, run where intro.pcx is.
#include "intro/driver/scenes.h"
#include "intro/hosts/common/png_writer.h"
#include "intro/palette/palette.h"
#include "intro/pc/machine.h"
#include "intro/pc/message.h"
#include "intro/pc/null_host.h"
#include "intro/picture/picture.h"
#include "intro/video/video.h"
#include "tools/tool_args.h"
#include "tools/tool_files.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr tools::ToolUsage usage{
    "make_icon", "HEADER ICON_DIR",
    "Draws intro.pcx (from the current directory) as the show does and makes the program's\n"
    "icon of it: ICON_DIR/NxN/apps/velmoran.png for N = 16 to 256, and HEADER, a C++ header\n"
    "with the 64x64 icon as ARGB words.\n"};

constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int window_size = 64;

struct Colour {
    double r = 0, g = 0, b = 0;
};

// The frame with the picture in full, through the show's palette.
std::vector<Colour> draw_picture(pc::Machine& machine) {
    intro::setmode(0x13);
    intro::tulli2();
    intro::avaapcx("intro.pcx");
    intro::cleer();
    intro::naytapcx(intro::picture_x, intro::picture_y);
    intro::p();
    const pc::Palette palette = machine.vga().palette();
    std::vector<Colour> out;
    for (const std::uint8_t index : machine.vga().memory_view())
        out.push_back(
            {double(palette[index].r), double(palette[index].g), double(palette[index].b)});
    return out;
}

// An n x n icon, RGBA: the square (on a 4:3 screen) around the picture, each icon pixel the
// mean of the screen pixels it covers.
std::vector<std::uint8_t> icon(const std::vector<Colour>& screen, int n) {
    const double x0 = intro::picture_x;
    const double side_x = intro::w;     // the picture's width in screen pixels
    const double side_y = side_x / 1.2; // as many rows make a square on the monitor
    const double y0 = intro::picture_y + intro::h / 2.0 - side_y / 2;
    std::vector<std::uint8_t> out;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const double ax = x0 + side_x * i / n, bx = x0 + side_x * (i + 1) / n;
            const double ay = y0 + side_y * j / n, by = y0 + side_y * (j + 1) / n;
            Colour sum;
            double area = 0;
            for (int y = int(ay); y < by; ++y) {
                const double cover_y = std::min<double>(by, y + 1) - std::max<double>(ay, y);
                for (int x = int(ax); x < bx; ++x) {
                    const double cover =
                        cover_y * (std::min<double>(bx, x + 1) - std::max<double>(ax, x));
                    Colour c;
                    if (x >= 0 && x < 320 && y >= 0 && y < 200)
                        c = screen[std::size_t(y) * 320 + x];
                    sum.r += c.r * cover;
                    sum.g += c.g * cover;
                    sum.b += c.b * cover;
                    area += cover;
                }
            }
            for (double v : {sum.r, sum.g, sum.b})
                out.push_back(static_cast<std::uint8_t>(std::clamp(v / area + 0.5, 0.0, 255.0)));
            out.push_back(255);
        }
    }
    return out;
}

std::string header(const std::vector<std::uint8_t>& rgba, int n) {
    std::string out = "// Made by tools/make_icon.cpp from intro.pcx: the window's icon.\n"
                      "#pragma once\n#include <cstdint>\n"
                      "constexpr int window_icon_size = " +
                      std::to_string(n) + ";\nconstexpr std::uint32_t window_icon[] = {";
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        std::array<char, 16> word{};
        std::snprintf(word.data(), word.size(), "%s0x%02X%02X%02X%02X", i % 32 == 0 ? "\n" : "",
                      rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2]);
        out += word.data();
        out += ',';
    }
    return out + "\n};\n";
}

int run(int argc, char** argv) {
    const auto args = tools::tool_operands(argc, argv, usage);
    if (const int* status = std::get_if<int>(&args)) return *status;
    const auto& operands = std::get<std::vector<std::string>>(args);
    if (!std::filesystem::is_regular_file("intro.pcx")) {
        pc::report("no intro.pcx here; run it at the top of the tree", usage.name);
        return 1;
    }
    pc::Machine machine(pc::make_null_host(), {0.0, {}});
    const pc::UseMachine use(machine);
    const std::vector<Colour> screen = draw_picture(machine);
    for (int n : sizes) {
        const std::string size = std::to_string(n) + "x" + std::to_string(n);
        const auto path = std::filesystem::path(operands[1]) / size / "apps" / "velmoran.png";
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (const pc::Status written = hosts::write_rgba_png(path.string(), icon(screen, n), n, n);
            !written.error.empty()) {
            pc::report(written.error, usage.name);
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(operands[0]).parent_path(), ec);
    if (!tools::write_file(operands[0], header(icon(screen, window_size), window_size))) {
        pc::report(operands[0] + ": cannot be written", usage.name);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::run_tool("make_icon", run, argc, argv);
}
