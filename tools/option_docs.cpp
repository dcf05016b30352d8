// The options as the manual page and the README list them, made from the same rows as --help
// (the table of hosts and the options each host declares). Between their markers, the two
// files hold exactly what this writes: `check` fails naming the file that says otherwise,
// `write` rewrites them (cmake --build build --target option-docs).
#include "intro/hosts/command_line.h"
#include "intro/hosts/host_table.h"
#include "intro/pc/message.h"
#include "tools/tool_args.h"
#include "tools/tool_files.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view readme_begin =
    "<!-- The options, made from their rows by tools/option_docs.cpp (cmake --build build "
    "--target option-docs): edit the rows, not this table. -->\n";
constexpr std::string_view readme_end = "<!-- The end of the options. -->\n";
constexpr std::string_view page_begin =
    ".\\\" The options, made from their rows by tools/option_docs.cpp (cmake --build build\n"
    ".\\\" --target option-docs): edit the rows, not this section.\n";
constexpr std::string_view page_end = ".\\\" The end of the options.\n";

// One option as both documents show it.
struct Row {
    std::string names; // "-h, --help"
    std::string value; // "WxH", "[WxH]" or ""
    std::string help;  // as --help has it, its lines joined
    std::vector<std::string> lines;
};

struct Group {
    std::string title;
    std::vector<Row> rows;
};

std::vector<std::string> lines_of(const char* help) {
    std::vector<std::string> lines(1);
    for (const char* c = help; *c != '\0'; ++c) {
        if (*c == '\n')
            lines.emplace_back();
        else
            lines.back() += *c;
    }
    return lines;
}

Row row(std::string names, const char* value, bool optional, const char* help) {
    Row r{std::move(names), value ? std::string(value) : std::string(), {}, lines_of(help)};
    if (optional) r.value = "[" + r.value + "]";
    for (const std::string& line : r.lines) r.help += (r.help.empty() ? "" : " ") + line;
    return r;
}

std::vector<Group> groups() {
    std::vector<Group> out;
    Group where{"Where the show goes (one of)", {}};
    for (const hosts::HostEntry& h : hosts::host_table())
        where.rows.push_back(row(h.option, h.value, h.value_optional, h.help));
    out.push_back(where);
    Group common{"Options", {}};
    for (const hosts::OptionEntry& o : hosts::common_options())
        common.rows.push_back(row(hosts::option_names(o), o.value, o.value_optional, o.help));
    out.push_back(common);
    for (const hosts::HostEntry& h : hosts::host_table()) {
        if (h.options.empty()) continue;
        Group g{h.options_title, {}};
        for (const hosts::OptionEntry& o : h.options)
            g.rows.push_back(row(hosts::option_names(o), o.value, o.value_optional, o.help));
        out.push_back(g);
    }
    return out;
}

std::string markdown(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

std::string readme_table() {
    std::string out = "| Option | Effect |\n|---|---|\n";
    for (const Group& g : groups()) {
        out += "| **" + markdown(g.title) + "** | |\n";
        for (const Row& r : g.rows) {
            std::string names;
            std::string_view rest = r.names;
            for (std::size_t comma; (comma = rest.find(", ")) != std::string_view::npos;) {
                names += "`" + std::string(rest.substr(0, comma)) + "`, ";
                rest = rest.substr(comma + 2);
            }
            names += "`" + std::string(rest) + (r.value.empty() ? "" : " " + r.value) + "`";
            out += "| " + markdown(names) + " | " + markdown(r.help) + " |\n";
        }
    }
    return out;
}

std::string roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    if (out.starts_with('.') || out.starts_with('\'')) out.insert(0, "\\&");
    return out;
}

std::string page_section() {
    std::string out;
    for (const Group& g : groups()) {
        out += ".SS " + roff(g.title) + "\n";
        for (const Row& r : g.rows) {
            out += ".TP\n";
            std::string_view rest = r.names;
            std::string names;
            for (std::size_t comma; (comma = rest.find(", ")) != std::string_view::npos;) {
                names += "\\fB" + roff(rest.substr(0, comma)) + "\\fR, ";
                rest = rest.substr(comma + 2);
            }
            names += "\\fB" + roff(rest) + "\\fR";
            if (!r.value.empty()) names += " \\fI" + roff(r.value) + "\\fR";
            out += names + "\n";
            for (std::size_t i = 0; i < r.lines.size(); ++i) {
                std::string line = r.lines[i];
                if (i == 0 && !line.empty())
                    line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
                if (i + 1 == r.lines.size() && !line.ends_with('.')) line += '.';
                out += roff(line) + "\n";
            }
        }
    }
    return out;
}

// `text` with what stands between the markers replaced by `section`, or "" when a marker is
// missing.
std::string replaced(const std::string& text, std::string_view begin, std::string_view end,
                     const std::string& section) {
    const std::size_t b = text.find(begin);
    const std::size_t e = b == std::string::npos ? b : text.find(end, b + begin.size());
    if (e == std::string::npos) return {};
    return text.substr(0, b + begin.size()) + section + text.substr(e);
}

constexpr tools::ToolUsage usage{
    "option_docs", "check|write README.md PAGE.6",
    "The table of options in the README and the OPTIONS of the manual page, made from the rows\n"
    "--help is made from: check fails when either says something else, write rewrites them.\n"};

int write_docs(int argc, char** argv) {
    const auto args = tools::tool_operands(argc, argv, usage);
    if (const int* status = std::get_if<int>(&args)) return *status;
    const auto& operands = std::get<std::vector<std::string>>(args);
    const std::string& mode = operands[0];
    if (mode != "check" && mode != "write") {
        pc::report("expected check or write, not '" + mode + "'", usage.name);
        return 2;
    }
    const struct {
        const std::string& name;
        std::string_view begin, end;
        std::string section;
    } files[] = {
        {operands[1], readme_begin, readme_end, readme_table()},
        {operands[2], page_begin, page_end, page_section()},
    };
    int status = 0;
    for (const auto& f : files) {
        const auto text = tools::read_source(f.name, usage.name);
        if (!text) return 1;
        const std::string made = replaced(*text, f.begin, f.end, f.section);
        if (made.empty()) {
            pc::report(f.name + ": no markers around the options", usage.name);
            return 1;
        }
        if (made == *text) continue;
        if (mode == "check") {
            pc::report(f.name + " says of the options other than --help does; cmake --build "
                                "build --target option-docs rewrites it",
                       usage.name);
            status = 1;
        } else if (!tools::write_file(f.name, made)) {
            pc::report(f.name + ": cannot be written", usage.name);
            return 1;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    return tools::run_tool("option_docs", write_docs, argc, argv);
}
