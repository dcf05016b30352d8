// The command line, made from the table of hosts and their options.
#include "intro/hosts/command_line.h"

#include "intro/hosts/host_table.h"
#include "intro/music/options.h"
#include "intro/pc/keys.h"
#include "intro/pc/message.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace hosts {

namespace {

// Counted in characters from the left edge and includes the two leading spaces. An option and its
// value may fill at most 18 of them, which leaves at least one blank before the help.
constexpr int help_column = 19; // where the help lines start

// An option's value as --help shows it: "[WxH]" when it may be left out.
std::string shown_value(const char* value, bool optional) {
    // An option that takes no value gives an empty string, for which append_help_row adds no
    // separating space.
    if (value == nullptr) return {};
    return optional ? "[" + std::string(value) + "]" : value;
}

// An option's names: "-h, --help", "--fps".
std::string option_names(const OptionEntry& o) {
    return o.short_form ? std::string(o.short_form) + ", " + o.option : std::string(o.option);
}

void append_help_row(std::string& out, const HelpRow& row) {
    std::string left = "  " + row.names + (row.value.empty() ? "" : " " + row.value);
    if (left.size() >= help_column) left += "\n"; // too wide: the help starts below it
    left.resize(left.back() == '\n' ? left.size() + help_column : help_column, ' ');
    out += left;
    for (const char* c = row.help; *c != '\0'; ++c) {
        out += *c;
        if (*c == '\n') out.append(help_column, ' ');
    }
    out += '\n';
}

} // namespace

std::vector<HelpGroup> help_groups() {
    const auto row = [](const OptionEntry& o) {
        return HelpRow{option_names(o), shown_value(o.value, o.value_optional), o.help};
    };
    std::vector<HelpGroup> groups{{"Where the show goes (one of)", {}}, {"Options", {}}};
    for (const HostEntry& h : host_table())
        groups[0].rows.push_back({h.option, shown_value(h.value, h.value_optional), h.help});
    for (const OptionEntry& o : common_options()) groups[1].rows.push_back(row(o));
    for (const HostEntry& h : host_table()) {
        if (h.options.empty()) continue;
        HelpGroup& g = groups.emplace_back(HelpGroup{h.options_title, {}});
        for (const OptionEntry& o : h.options) g.rows.push_back(row(o));
    }
    return groups;
}

std::string help_text() {
    std::string out = std::string("Usage: ") + pc::program_name +
                      " [OPTION]...\n"
                      "Plays the intro in a window, or writes it out as the host options say.\n";
    for (const HelpGroup& g : help_groups()) {
        out += "\n" + g.title + ":\n";
        for (const HelpRow& r : g.rows) append_help_row(out, r);
    }
    return out + "\n" + pc::keys_help();
}

namespace {

// Returns the status as well as reporting, so parse_command_line can end with "return
// usage_error(...)" and the int becomes its result.
int usage_error(const std::string& what) {
    pc::report(what);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", pc::program_name);
    return 2;
}

// An option given, by the name it was given under.
const OptionEntry* find_option(std::string_view name) {
    // Common options are searched before those of the hosts, so a name present in both finds the
    // common one. The pointer returned is kept for the checks after parsing, so the table entries
    // must stay where they are.
    for (const OptionEntry& o : common_options())
        if (name == o.option || (o.short_form != nullptr && name == o.short_form)) return &o;
    for (const HostEntry& h : host_table())
        for (const OptionEntry& o : h.options)
            if (name == o.option || (o.short_form != nullptr && name == o.short_form)) return &o;
    return nullptr;
}

// Matches the long option only; hosts have no short form. A null answer sends the parser on to
// find_option.
const HostEntry* find_host_option(std::string_view name) {
    for (const HostEntry& h : host_table())
        if (name == h.option) return &h;
    return nullptr;
}

// The options of the hosts a viewer watches: "'--window' or '--terminal'".
std::string viewer_hosts() {
    std::string names;
    for (const HostEntry& h : host_table()) {
        if (!h.by_default) continue;
        if (!names.empty()) names += " or ";
        names += std::string("'") + h.option + "'";
    }
    return names;
}

// The options of the hosts that play or keep the music: "'--window' or ... or '--video'".
std::string music_hosts() {
    std::string names;
    for (const HostEntry& h : host_table()) {
        if (h.music == Music::none) continue;
        if (!names.empty()) names += " or ";
        names += std::string("'") + h.option + "'";
    }
    return names;
}

int invalid_value(std::string_view value, const std::string& name, const pc::Status& wrong) {
    std::string message = "invalid value '";
    message.append(value).append("' for '").append(name).append("': ").append(wrong.error);
    return usage_error(message);
}

// What the arguments read so far said, for the checks after them all.
struct Given {
    Settings settings;
    std::vector<const OptionEntry*> bound;    // the options given that belong to a host
    const OptionEntry* no_effect = nullptr;   // the first option given that some host ignores
    const OptionEntry* for_viewers = nullptr; // the first option given for a watched host only
};

// A host option, with its value if it has one: the host picked. Answers the status to end
// with, or nothing.
std::optional<int> pick_host(const HostEntry& host, std::optional<std::string_view> value,
                             Settings& settings) {
    const std::string name(host.option);
    if (settings.host != nullptr && settings.host != &host)
        return usage_error("options '" + std::string(settings.host->option) + "' and '" + name +
                           "' pick different hosts; choose one");
    if (host.value != nullptr && !host.value_optional && value->empty())
        return usage_error("option '" + name + "' needs a " +
                           (std::string_view(host.value) == "DIR" ? "directory" : "file name"));
    if (value && host.apply)
        if (pc::Status wrong = host.apply(settings, *value); !wrong.ok())
            return invalid_value(*value, name, wrong);
    settings.host = &host;
    return std::nullopt;
}

// Any other option, with its value ("" for a flag): set, or answered (--help, --version, which
// end the program with status 0).
std::optional<int> set_option(const OptionEntry& option, std::optional<std::string_view> value,
                              Given& given) {
    if (option.apply == nullptr) {
        std::fputs(std::string_view(option.option) == "--help" ? help_text().c_str()
                                                               : "VELMORAN " INTRO_VERSION "\n",
                   stdout);
        return 0;
    }
    if (pc::Status wrong = option.apply(given.settings, value.value_or("")); !wrong.ok())
        return invalid_value(value.value_or(""), option.option, wrong);
    if (option.host != nullptr) given.bound.push_back(&option);
    if (option.not_with != nullptr && given.no_effect == nullptr) given.no_effect = &option;
    if (option.viewers_only && given.for_viewers == nullptr) given.for_viewers = &option;
    return std::nullopt;
}

// The argument at `i`, with its value after '=' or in the next argument (`i` then moves on to
// it). Answers the status to end with, or nothing to read on.
std::optional<int> read_argument(int argc, char** argv, int& i, Given& given) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> value;
    if (auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
    }
    const HostEntry* host = find_host_option(arg);
    const OptionEntry* option = host ? nullptr : find_option(arg);
    if (host == nullptr && option == nullptr) {
        if (arg.starts_with("-"))
            return usage_error("unknown option '" + std::string(argv[i]) + "'");
        return usage_error("unexpected argument '" + std::string(arg) + "'");
    }
    const std::string name(option ? option->option : host->option);
    const bool takes_value = (host ? host->value : option->value) != nullptr;
    const bool value_optional = host != nullptr ? host->value_optional : option->value_optional;
    if (!takes_value && value) return usage_error("option '" + name + "' takes no value");
    if (takes_value && !value && value_optional && i + 1 < argc && argv[i + 1][0] != '-')
        value = argv[++i]; // the program takes no operands, so a word after it is its value
    if (takes_value && !value && !value_optional) {
        if (i + 1 >= argc) return usage_error("option '" + name + "' needs a value");
        value = argv[++i];
    }
    return host != nullptr ? pick_host(*host, value, given.settings)
                           : set_option(*option, value, given);
}

// The run's settings together, and the options that only some hosts heed against the host.
pc::Status check_run(const Given& given) {
    const Settings& settings = given.settings;
    if (pc::Status wrong =
            run::check(settings.run, settings.machine.key_after, run::command_line_names);
        !wrong.ok())
        return wrong;
    if (given.for_viewers != nullptr && settings.host != nullptr && !settings.host->by_default)
        return pc::failed("option '" + std::string(given.for_viewers->option) + "' goes with " +
                          viewer_hosts() + ", not with '" + settings.host->option + "'");
    const OptionEntry* no_effect = given.no_effect;
    if (no_effect != nullptr && settings.host != nullptr &&
        settings.host->option == std::string_view(no_effect->not_with))
        return pc::failed("option '" + std::string(no_effect->option) + "' has no effect with '" +
                          no_effect->not_with + "', which writes every frame as it is drawn");
    return {};
}

// The host a host's options pick when no host option is given, and each of them against the
// host that plays.
pc::Status settle_host(Given& given) {
    Settings& settings = given.settings;
    // An option that picks its host stands for its host option when none is given.
    for (const OptionEntry* o : given.bound)
        if (o->picks_host && settings.host == nullptr) settings.host = o->host;
    // A default host's options also go with no host option, which tries the default hosts,
    // unless one before it is there to open (the terminal's, where there is a display).
    for (const OptionEntry* o : given.bound) {
        if (settings.host ? o->host != settings.host : !o->host->by_default)
            return pc::failed("option '" + std::string(o->option) + "' goes with '" +
                              o->host->option + "'");
        if (settings.host != nullptr) continue;
        for (const HostEntry& h : host_table()) {
            if (&h == o->host) break;
            if (h.by_default && h.available != nullptr && h.available())
                return pc::failed("option '" + std::string(o->option) + "' goes with '" +
                                  o->host->option + "'; without it the show plays in the " +
                                  h.name + " here");
        }
    }
    // What the options of the host that plays (or of each default host) say together.
    for (const HostEntry& h : host_table()) {
        if (!h.check || (settings.host ? &h != settings.host : !h.by_default)) continue;
        if (pc::Status wrong = h.check(settings); !wrong.ok()) return wrong;
    }
    return {};
}

// The music's options together, and the music against the host.
pc::Status check_music(const Settings& settings) {
    if (pc::Status wrong = music::check_music(settings.music); !wrong.ok()) return wrong;
    if (settings.music.file.empty() || settings.host == nullptr) return {};
    if (settings.host->music == Music::none)
        return pc::failed("option '--music' goes with " + music_hosts() + ", not with '" +
                          settings.host->option + "'");
    if (settings.host->keeps_music) return settings.host->keeps_music(settings);
    return {};
}

} // namespace

std::variant<Settings, int> parse_command_line(int argc, char** argv) {
    Given given;
    for (int i = 1; i < argc; ++i) {
        // The program takes no operands, so whatever follows "--" is one too many.
        if (std::string_view(argv[i]) == "--") {
            if (i + 1 < argc)
                return usage_error("unexpected argument '" + std::string(argv[i + 1]) +
                                   "' after '--'");
            break;
        }
        if (const std::optional<int> status = read_argument(argc, argv, i, given)) return *status;
    }
    pc::Status wrong = check_run(given);
    if (wrong.ok()) wrong = settle_host(given);
    if (wrong.ok()) wrong = check_music(given.settings);
    if (!wrong.ok()) return usage_error(wrong.error);
    Settings& settings = given.settings;
    settings.music.loop = settings.run.loop;
    settings.music.goes_back = settings.run.loop || settings.run.lab;
    return std::move(settings);
}

int close_standard_output(int status) {
    // Read before closing, because the stream may not be used afterwards. Closing flushes the
    // buffer, so a failure that shows only then, such as a full disk, is caught by the result of
    // fclose.
    const bool failed_before = std::ferror(stdout) != 0;
    if (std::fclose(stdout) == 0 && !failed_before) return status;
    pc::report(std::string("cannot write to standard output: ") + std::strerror(errno));
    return 1;
}

} // namespace hosts
