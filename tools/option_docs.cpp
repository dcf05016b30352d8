// The options and the keys as the manual page and the README list them, made from the same
// rows as --help (the table of hosts and the options each host declares, and the table of
// keys). Between their markers, the two files hold exactly what this writes: `check` fails
// naming the file and the part that say otherwise, `write` rewrites them (cmake --build build
// --target option-docs).
#include "intro/hosts/command_line.h"
#include "intro/pc/keys.h"
#include "intro/pc/message.h"
#include "tools/tool_args.h"
#include "tools/tool_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

// replaced() looks for these markers byte for byte, the line end included. A change of wording
// here has to be made in the documents too, or write_docs finds no markers and stops with status
// 1. The text made for a section must not contain its own end marker, or the next run would take
// the section to end there.
constexpr std::string_view readme_begin =
    "<!-- The options, made from their rows by tools/option_docs.cpp (cmake --build build "
    "--target option-docs): edit the rows, not this table. -->\n";
constexpr std::string_view readme_end = "<!-- The end of the options. -->\n";
constexpr std::string_view page_begin =
    ".\\\" The options, made from their rows by tools/option_docs.cpp (cmake --build build\n"
    ".\\\" --target option-docs): edit the rows, not this section.\n";
constexpr std::string_view page_end = ".\\\" The end of the options.\n";
constexpr std::string_view readme_keys_begin =
    "<!-- The keys, made from their table (intro/pc/keys.cpp) by tools/option_docs.cpp (cmake "
    "--build build --target option-docs): edit the table, not these rows. -->\n";
constexpr std::string_view readme_keys_end = "<!-- The end of the keys. -->\n";
constexpr std::string_view readme_lab_begin =
    "<!-- The lab's keys, made from the table of keys (intro/pc/keys.cpp) by "
    "tools/option_docs.cpp: edit the table, not these rows. -->\n";
constexpr std::string_view readme_lab_end = "<!-- The end of the lab's keys. -->\n";
constexpr std::string_view page_keys_begin =
    ".\\\" The keys, made from their table (intro/pc/keys.cpp) by tools/option_docs.cpp\n"
    ".\\\" (cmake --build build --target option-docs): edit the table, not this section.\n";
constexpr std::string_view page_keys_end = ".\\\" The end of the keys.\n";

// One option as both documents show it.
struct Row {
    std::string names; // "-h, --help"
    std::string value; // "WxH", "[WxH]" or ""
    std::string help;  // as --help has it, its lines joined
    // The line breaks of the help text are kept here for the manual page; a README table row has
    // to stay on one line and uses the joined help instead.
    std::vector<std::string> lines;
};

struct Group {
    std::string title;
    std::vector<Row> rows;
};

// Starts with one empty line, so the result is never empty: "" gives one empty string, and "a\nb"
// gives "a" and "b". A line end at the very end adds an empty last line.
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

// Both readme_table and page_section take their rows from here, so the two documents cannot differ
// in which options they list.
std::vector<Group> groups() {
    std::vector<Group> out;
    for (const hosts::HelpGroup& g : hosts::help_groups()) {
        // The reference holds only until out grows again, which is not before the next group.
        Group& group = out.emplace_back(Group{g.title, {}});
        for (const hosts::HelpRow& h : g.rows) {
            Row r{h.names, h.value, {}, lines_of(h.help)};
            // Joins the lines with single spaces, "a\nb" becoming "a b"; nothing goes in front
            // while help is still empty.
            for (const std::string& line : r.lines) r.help += (r.help.empty() ? "" : " ") + line;
            group.rows.push_back(std::move(r));
        }
    }
    return out;
}

// A bare | would end the table cell, so a|b becomes a\|b. Other Markdown passes through unchanged,
// which lets the backticks in a text still mark code.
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
            // Cuts the names at each ", " so that every name gets its own pair of backticks. For
            // "-h, --help" the first pass finds the comma at 2 and leaves "--help", which the line
            // after the loop adds together with the value.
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

// Escapes plain text for the manual page: --lab becomes \-\-lab, so the dashes print as minus
// signs and not as hyphens. Use it once on each text and before adding font changes, since a
// second pass would turn the backslashes into printed ones.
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
    // A line that starts with a dot or an apostrophe is a request to roff; the zero-width \& in
    // front makes it text.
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
            // The same split as in readme_table, but here the value stays outside the last name,
            // because names are bold and values italic.
            for (std::size_t comma; (comma = rest.find(", ")) != std::string_view::npos;) {
                names += "\\fB" + roff(rest.substr(0, comma)) + "\\fR, ";
                rest = rest.substr(comma + 2);
            }
            names += "\\fB" + roff(rest) + "\\fR";
            if (!r.value.empty()) names += " \\fI" + roff(r.value) + "\\fR";
            out += names + "\n";
            for (std::size_t i = 0; i < r.lines.size(); ++i) {
                std::string line = r.lines[i];
                // The first line gets a capital and the last a full stop, so a one-line "play
                // music" comes out as "Play music." The cast matters because toupper is undefined
                // for negative char values.
                if (i == 0 && !line.empty())
                    line[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
                if (i + 1 == r.lines.size() && !line.ends_with('.')) line += '.';
                out += roff(line) + "\n";
            }
        }
    }
    return out;
}

// The keys of a row as the README shows them: "`Esc` or `q`".
std::string readme_keys(const pc::KeyRow& k) {
    std::string out;
    for (const std::string& name : pc::key_names(k))
        out += (out.empty() ? "`" : " or `") + name + "`";
    // Any " to " in the keys marks a range, which replaces the list built above.
    if (std::string_view(k.keys).find(" to ") != std::string_view::npos)
        out = "`" + std::string(k.keys) + "`"; // "1 to 6", as a range
    return out;
}

// The README's table of keys of these groups; the terminal's column only where one works there.
std::string readme_keys_table(std::initializer_list<pc::KeyGroup> shown, bool terminal) {
    // Each answer carries the bar that closes its cell, so the rows below add none after it.
    const auto yes = [](bool b) { return b ? " yes |" : " |"; };
    std::string out = terminal ? "| Key | Window | Terminal | Page | What it does |\n"
                                 "|---|---|---|---|---|\n"
                               : "| Key | Window | Page | What it does |\n|---|---|---|---|\n";
    for (const pc::KeyGroup g : shown) {
        // This heading row has five cells and so fits only the table with the terminal's column.
        if (g == pc::KeyGroup::music) out += terminal ? "| **With `--music`** | | | | |\n" : "";
        // Going through the whole table once for each group puts the groups in the caller's order
        // and keeps the table's order within each.
        for (const pc::KeyRow& k : pc::key_rows()) {
            if (k.group != g) continue;
            out += "| " + markdown(readme_keys(k)) + " |" + yes(k.window);
            if (terminal) out += yes(k.terminal);
            out += std::string(yes(k.page)) + " " + markdown(k.words) + " |\n";
        }
    }
    return out;
}

// The words of a key in roff: `name` in bold.
std::string roff_words(std::string_view words) {
    std::string out;
    bool bold = false;
    for (std::size_t from = 0; from < words.size();) {
        // With no backtick left, tick is the end of the text: the rest is added, no font change
        // follows, and from moves past the end.
        const std::size_t tick = std::min(words.find('`', from), words.size());
        out += roff(words.substr(from, tick - from));
        // Each backtick flips the font, so they must come in pairs: "press `q` now" becomes press
        // \fBq\fR now, and an odd one would leave bold on.
        if (tick < words.size()) out += (bold = !bold) ? "\\fB" : "\\fR";
        from = tick + 1;
    }
    return out;
}

// Roff text in lines of at most 80 bytes, none starting as a request would.
std::string roff_lines(std::string_view text) {
    constexpr std::size_t width = 78; // and room for an escape where a line starts
    std::string out, line;
    const auto end_line = [&] {
        // roff() guards only the start of the text it is given; wrapping can bring a later word to
        // the start of a line, so the check is made again here.
        if (line.starts_with('.') || line.starts_with('\'')) line.insert(0, "\\&");
        out += line + "\n";
        line.clear();
    };
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t space = std::min(text.find(' ', from), text.size());
        const std::string_view word = text.substr(from, space - from);
        // The 1 is the space between: a line of 70 bytes takes a word of 7, which makes 78, but
        // not one of 8. Text breaks only at spaces, so a longer word than the width stays whole.
        if (!line.empty() && line.size() + 1 + word.size() > width) end_line();
        line += (line.empty() ? "" : " ") + std::string(word);
        from = space + 1;
    }
    if (!line.empty()) end_line();
    return out;
}

std::string page_keys() {
    std::string out;
    // These titles are already in roff form and go out without roff(). The show's keys have no
    // title, so their rows come first with no subheading. The array hides the function groups()
    // within this method.
    const struct {
        pc::KeyGroup group;
        const char* title;
    } groups[] = {{pc::KeyGroup::show, nullptr},
                  {pc::KeyGroup::music, "With \\-\\-music"},
                  {pc::KeyGroup::lab, "With \\-\\-lab"}};
    for (const auto& g : groups) {
        if (g.title != nullptr) out += std::string(".SS ") + g.title + "\n";
        for (const pc::KeyRow& k : pc::key_rows()) {
            if (k.group != g.group) continue;
            std::string names;
            for (const std::string& name : pc::key_names(k))
                names += (names.empty() ? "\\fB" : " or \\fB") + roff(name) + "\\fR";
            if (std::string_view(k.keys).find(" to ") != std::string_view::npos)
                names = "\\fB" + roff(k.keys) + "\\fR";
            std::vector<const char*> doors;
            if (k.window) doors.push_back("the window");
            if (k.terminal) doors.push_back("the terminal");
            if (k.page) doors.push_back("the page");
            std::string where = "In ";
            // Gives "the window", "the window and the page" or "the window, the terminal and the
            // page".
            for (std::size_t i = 0; i < doors.size(); ++i)
                where += std::string(i == 0                  ? ""
                                     : i + 1 == doors.size() ? " and "
                                                             : ", ") +
                         doors[i];
            // .TP takes the one line after it as the tag, so the names are not wrapped; only the
            // description goes through roff_lines. The full stop is added here, so the words in
            // the table go without one.
            out += ".TP\n" + names + "\n" + roff_lines(where + ": " + roff_words(k.words) + ".");
        }
    }
    return out;
}

// `text` with what stands between the markers replaced by `section`, or "" when a marker is
// missing.
std::string replaced(const std::string& text, std::string_view begin, std::string_view end,
                     const std::string& section) {
    const std::size_t b = text.find(begin);
    // The end marker counts only after the begin marker. A missing begin passes its npos on to e,
    // so one test covers both.
    const std::size_t e = b == std::string::npos ? b : text.find(end, b + begin.size());
    if (e == std::string::npos) return {};
    // Both markers stay in the result, so a success is never empty and "" can stand for failure.
    return text.substr(0, b + begin.size()) + section + text.substr(e);
}

constexpr tools::ToolUsage usage{
    "option_docs", "check|write README.md PAGE.6",
    "The tables of options and keys in the README and the OPTIONS and KEYS of the manual page,\n"
    "made from the rows --help is made from: check fails when one says something else, write\n"
    "rewrites them.\n"};

int write_docs(int argc, char** argv) {
    const auto args = tools::tool_operands(argc, argv, usage);
    if (const int* status = std::get_if<int>(&args)) return *status;
    const auto& operands = std::get<std::vector<std::string>>(args);
    const std::string& mode = operands[0];
    if (mode != "check" && mode != "write") {
        pc::report("expected check or write, not '" + mode + "'", usage.name);
        // Status 2 is for a wrong call; 1 is for documents that differ or a file that fails.
        return 2;
    }
    struct Part {
        std::string_view begin, end;
        std::string made;
        const char* what; // "the options", as the messages say
        const char* from; // what it is made from
    };
    // All sections are made before either file is read. The names are references into operands,
    // which lives to the end of the method.
    const struct {
        const std::string& name;
        std::vector<Part> parts;
    } files[] = {
        {operands[1],
         {{readme_begin, readme_end, readme_table(), "the options", "--help does"},
          {readme_keys_begin, readme_keys_end,
           readme_keys_table({pc::KeyGroup::show, pc::KeyGroup::music}, true), "the keys",
           "their table does"},
          {readme_lab_begin, readme_lab_end, readme_keys_table({pc::KeyGroup::lab}, false),
           "the lab's keys", "their table does"}}},
        {operands[2],
         {{page_begin, page_end, page_section(), "the options", "--help does"},
          {page_keys_begin, page_keys_end, page_keys(), "the keys", "their table does"}}},
    };
    int status = 0;
    for (const auto& f : files) {
        const auto text = tools::read_source(f.name, usage.name);
        if (!text) return 1;
        std::string made = *text;
        // Each part is replaced in the result of the part before, so the comparison below sees
        // only this part's difference.
        for (const Part& p : f.parts) {
            const std::string with = replaced(made, p.begin, p.end, p.made);
            if (with.empty()) {
                pc::report(f.name + ": no markers around " + p.what, usage.name);
                return 1;
            }
            if (with != made && mode == "check") {
                pc::report(f.name + " says of " + p.what + " other than " + p.from +
                               "; cmake --build build --target option-docs rewrites it",
                           usage.name);
                // No return here: a check goes on and names every part that differs in both files.
                status = 1;
            }
            made = with;
        }
        // A file is written once, after all its markers were found, and only if its text changed.
        // The files are handled in turn, so a failure in the manual page leaves an already
        // rewritten README in place.
        if (mode == "write" && made != *text && !tools::write_file(f.name, made)) {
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
