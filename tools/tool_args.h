// The command line of a build-time tool: --help, a refusal of unknown options, its operands.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace tools {

struct ToolUsage {
    const char* name;     // "make_picture"
    const char* operands; // "PICTURE.txt OUT.pcx", one word each
    const char* about;    // what --help says after the usage line, one or more full lines
};

// The operands, or the status to end with: 0 after --help (the usage on stdout), 2 after an
// unknown option or a wrong number of operands (one line and a hint on stderr). "--" ends the
// options; "-" alone is an operand.
std::variant<std::vector<std::string>, int> tool_operands(int argc, char** argv,
                                                          const ToolUsage& usage);

} // namespace tools
