// Build step: turns the font's text form into the C++ source of pc::font_rom.
// Usage: make_font_rom FONT.txt OUT.cpp (or --help). A fault is reported as FONT.txt:LINE: what,
// status 1, and OUT.cpp is left as it was.
#include "intro/pc/message.h"
#include "tools/font_text.h"
#include "tools/tool_args.h"
#include "tools/tool_files.h"

#include <cstdio>
#include <sstream>
#include <string>

namespace {

// Builds the whole generated file in memory: one array row for each glyph, eight bytes to a row,
// with the character code in a trailing comment. The array is sized by pc's font_glyphs while the
// loop counts to tools::font_glyph_count, so the two must agree: extra rows would not compile, and
// missing ones would be filled with zeros.
std::string rom_source(const tools::FontRom& rom, const std::string& font_name) {
    std::ostringstream out;
    out << "// Generated from " << font_name << " by make_font_rom: edit the font, not this.\n"
        << "#include \"intro/pc/font_rom.h\"\n\n"
        << "namespace pc {\n\n"
        << "const std::array<std::uint8_t, font_glyphs * 8> font_rom{{\n";
    for (int g = 0; g < tools::font_glyph_count; ++g) {
        out << "   ";
        for (int r = 0; r < 8; ++r) {
            char byte[8];
            // Glyph g owns bytes g * 8 to g * 8 + 7, so g = 2 and r = 3 read rom[19].
            std::snprintf(byte, sizeof byte, " 0x%02X,", rom[g * 8 + r]);
            out << byte;
        }
        const int code = tools::font_first_code + g;
        char comment[16];
        std::snprintf(comment, sizeof comment, " // 0x%02X", code);
        out << comment;
        // A backslash at the end of the line would join the next line to this comment and swallow
        // the next glyph's bytes. A space would not show, so both get their code alone.
        if (code > 0x20 && code != '\\') out << ' ' << static_cast<char>(code);
        out << '\n';
    }
    out << "}};\n\n} // namespace pc\n";
    return out.str();
}

constexpr tools::ToolUsage usage{
    "make_font_rom", "FONT.txt OUT.cpp",
    "Compiles the font's text form (assets/font.txt) into the C++ source of the PC model's ROM\n"
    "font. The build runs it; a fault is reported as FONT.txt:LINE, and OUT.cpp stays as it "
    "was.\n"};

int run(int argc, char** argv) {
    const auto args = tools::tool_operands(argc, argv, usage);
    if (const int* status = std::get_if<int>(&args)) return *status;
    const auto& operands = std::get<std::vector<std::string>>(args);
    const std::string& font_name = operands[0];
    const auto text = tools::read_source(font_name, usage.name);
    if (!text) return 1;

    const auto parsed = tools::parse_font_text(*text);
    if (const auto* error = std::get_if<tools::FontError>(&parsed)) {
        pc::report(font_name + ':' + std::to_string(error->line) + ": " + error->message,
                   usage.name);
        return 1;
    }
    // The output is touched only here, after the parse has succeeded and the full text is built.
    if (!tools::write_file(operands[1], rom_source(std::get<tools::FontRom>(parsed), font_name))) {
        pc::report(operands[1] + ": cannot be written", usage.name);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::run_tool("make_font_rom", run, argc, argv);
}
