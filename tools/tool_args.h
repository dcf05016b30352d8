// The command line of a build-time tool: --help, its options, a refusal of unknown ones, its
// operands.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tools {

struct ToolUsage {
    const char* name;         // "make_picture"
    const char* operands;     // "PICTURE.txt OUT.pcx", one word each
    const char* about;        // what --help says after the usage line, one or more full lines
    const char* options = ""; // "[--crop X,Y,W,H] ", shown before the operands
};

// An option that takes a value, as "--crop VALUE" or "--crop=VALUE"; the last one given counts.
struct ToolOption {
    const char* name; // "--crop"
    std::optional<std::string>* value;
};

// The operands, with the options' values stored, or the status to end with: 0 after --help
// (the usage on stdout), 2 after an unknown option, an option without its value or a wrong
// number of operands (one line and a hint on stderr). "--" ends the options; "-" alone is an
// operand.
std::variant<std::vector<std::string>, int> tool_operands(int argc, char** argv,
                                                          const ToolUsage& usage,
                                                          std::span<const ToolOption> options = {});

// Runs a tool's body: an exception that leaves it (out of memory, say) becomes one line naming
// the tool, and status 1.
int run_tool(const char* name, int (*body)(int, char**), int argc, char** argv);

} // namespace tools
