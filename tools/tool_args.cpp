// The command line of a build-time tool, answered the way the program answers its own.
#include "tools/tool_args.h"

#include "intro/pc/message.h"

#include <cstdio>
#include <exception>
#include <string_view>

namespace tools {
namespace {

// Turns a tool's command line into operands and stored option values, or into an exit status.
// tool_operands makes one pass, stopping at --help or the first bad option, and counts operands
// only at the end; both kinds of refusal end in usage_error, which returns 2. run_tool wraps the
// tool's body and turns a std::exception into status 1.
int usage_error(const ToolUsage& usage, const std::string& what) {
    pc::report(what, usage.name);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", usage.name);
    return 2;
}

// Runs of spaces count as one gap, and an empty string has no words. After the last word find
// returns npos, which ends the loop.
std::size_t word_count(std::string_view words) {
    std::size_t n = 0;
    for (std::size_t at = 0; at < words.size();) {
        const std::size_t start = words.find_first_not_of(' ', at);
        if (start == std::string_view::npos) break;
        ++n;
        at = words.find(' ', start);
    }
    return n;
}

const ToolOption* option_named(std::span<const ToolOption> options, std::string_view name) {
    for (const ToolOption& option : options)
        if (name == option.name) return &option;
    return nullptr;
}

} // namespace

std::variant<std::vector<std::string>, int>
tool_operands(int argc, char** argv, const ToolUsage& usage, std::span<const ToolOption> options) {
    std::vector<std::string> operands;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // From here on each argument is an operand, even "--help" or another "--".
        if (!options_end && arg == "--") {
            options_end = true;
        } else if (!options_end && arg == "--help") {
            std::printf("Usage: %s %s%s\n%s", usage.name, usage.options, usage.operands,
                        usage.about);
            return 0;
        } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
            // In "--crop=1,2" the name is the six characters before '='. Without one, equals is
            // npos and substr keeps the whole argument.
            const std::size_t equals = arg.find('=');
            const ToolOption* option = option_named(options, arg.substr(0, equals));
            if (option == nullptr)
                return usage_error(usage, "unknown option '" + std::string(arg) + "'");
            // "--crop=" stores an empty value, which still counts as given. Without '=', the next
            // argument is taken whatever it looks like, even one starting with '-'.
            if (equals != std::string_view::npos) {
                *option->value = std::string(arg.substr(equals + 1));
            } else if (i + 1 < argc) {
                *option->value = std::string(argv[++i]);
            } else {
                return usage_error(usage, "option '" + std::string(arg) + "' needs a value");
            }
        } else {
            operands.emplace_back(arg);
        }
    }
    // The usage text doubles as the rule: "PICTURE.txt OUT.pcx" demands exactly two.
    if (operands.size() != word_count(usage.operands))
        return usage_error(usage, std::string("expected ") + usage.operands);
    return operands;
}

int run_tool(const char* name, int (*body)(int, char**), int argc, char** argv) {
    try {
        return body(argc, argv);
    } catch (const std::exception& error) {
        pc::report(error.what(), name);
        return 1;
    }
}

} // namespace tools
