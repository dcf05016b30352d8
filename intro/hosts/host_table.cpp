// The table of hosts, gathered from the rows the hosts declare beside their code, and the
// options every host takes.
#include "intro/hosts/host_table.h"

#include "intro/music/options.h"

#include <cmath>
#include <limits>

namespace hosts {
namespace {

// An option's row as the table keeps it: `part` finds the settings it sets in the whole.
template <class HostSettings, class Part>
OptionEntry option_entry(const Option<HostSettings>& o, Part part) {
    // The `host` field is not filled in here: gather() sets it for the hosts' own options once
    // their entries have final addresses, and the common options go without. `apply` starts empty
    // and stays so for a flag row with neither a member nor a parse, so a caller must test it
    // before calling.
    OptionEntry e{.option = o.name,
                  .value = o.value,
                  .help = o.help,
                  .apply = {},
                  .not_with = o.not_with,
                  .short_form = o.short_form,
                  .viewers_only = o.viewers_only,
                  .value_optional = o.value_optional,
                  .picks_host = o.picks_host};
    // A flag that sets nothing is answered by the program itself (--help, --version).
    if (o.kind != Kind::flag || o.flag != nullptr || o.parse != nullptr)
        e.apply = [o, part](Settings& s, std::string_view value) {
            // `part` may answer a reference (a host's settings) or a Steering made on the spot.
            // `auto&&` binds to either and keeps the temporary alive through the call; the
            // Steering holds references, so what is set through it still lands in `s`.
            auto&& settings = part(s);
            return apply(o, settings, value);
        };
    return e;
}

// A host's row as the table keeps it: its settings are its part of the whole.
template <class HostSettings>
HostEntry entry(HostSettings Settings::* member, const HostRow<HostSettings>& row) {
    // The return type is spelled out because a plain lambda would return a copy, and the options
    // would then set a temporary.
    const auto part = [member](Settings& s) -> HostSettings& { return s.*member; };
    const OptionEntry pick = option_entry(row.pick, part);
    // Filled by position, so the order must follow HostEntry's members. `open` and the options are
    // filled in below, `check` and `keeps_music` only if the row has them. The picking option gets
    // an `apply` only when it takes a value: --frames DIR stores DIR.
    HostEntry e{row.name,
                pick.option,
                pick.value,
                pick.value_optional,
                pick.help,
                row.by_default,
                row.options_title,
                {},
                row.pick.value != nullptr ? pick.apply : nullptr,
                {},
                {},
                row.available,
                row.music,
                {}};
    // The host's settings with what it draws of the run's.
    const auto drawn = [member, from_run = row.from_run](const Settings& s) {
        // A copy, so that what from_run adds for this host never reaches the settings the caller
        // holds; open and check each make their own.
        HostSettings part = s.*member;
        if (from_run != nullptr) from_run(part, s.run);
        return part;
    };
    // The row's pointers are captured by value, so the closure does not refer back to `row`.
    e.open = [drawn, open = row.open, module = row.module,
              into = row.music_into](const Settings& s, std::unique_ptr<music::Source>& music,
                                     std::unique_ptr<pc::Host>& host) {
        OpenHost<HostSettings> opener = open;
        // The module comes first: if its opener cannot be found, this returns before the music is
        // moved, and the caller still owns it.
        if (module.name != nullptr) {
            if (pc::Status status = find_opener(module, opener); !status.ok()) return status;
        }
        HostSettings part = drawn(s);
        // Ownership passes to the host's settings only when the row names a place for the music
        // and there is some; otherwise `music` is left untouched for the caller.
        if (into != nullptr && music != nullptr)
            part.*into = {std::move(music), s.music.start, static_cast<float>(s.music.volume)};
        return opener(part, run::machine_for(s.run, s.machine), host);
    };
    // Checked on the same drawn settings that open would use, so a check sees what from_run set. A
    // row without a check leaves `e.check` empty.
    if (row.check)
        e.check = [drawn, check = row.check](const Settings& s) { return check(drawn(s)); };
    if (row.keeps_music)
        e.keeps_music = [member, keeps = row.keeps_music](const Settings& s) {
            // Unlike check, this gets the host's settings as they stand, without from_run.
            return keeps(s.*member);
        };
    // Its own options, and those that steer the run where it lists them.
    const auto steering = [member](Settings& s) {
        return Steering<HostSettings>{s.*member, s.run};
    };
    // Appends the run options whose `before` has the text `name`, or with null those that have no
    // `before`. The null test must come first, since a string_view cannot be compared with a null
    // pointer. A `before` has to match one of the row's own options exactly, or its run option is
    // not listed at all.
    const auto listed_before = [&](const char* name) {
        for (const RunOption<HostSettings>& r : row.run_options)
            if (name == nullptr ? r.before == nullptr
                                : r.before != nullptr && std::string_view(r.before) == name)
                e.options.push_back(option_entry(r.row, steering));
    };
    // With own options A and B and a run option before B, the list becomes A, the run option, B.
    for (const Option<HostSettings>& o : row.options) {
        listed_before(o.name);
        e.options.push_back(option_entry(o, part));
    }
    listed_before(nullptr);
    return e;
}

// The hosts. A new one is a folder of its own with its row, and a line here.
std::vector<HostEntry> gather() {
    // The order matters: hosts marked by_default are tried in it.
    std::vector<HostEntry> table;
    table.push_back(entry(&Settings::window, window_row));
    table.push_back(entry(&Settings::terminal, terminal_row));
    table.push_back(entry(&Settings::frames, frames_row));
    table.push_back(entry(&Settings::video, video_row));
    // Only after the last push_back, since a growing vector moves its entries and would leave
    // these pointers dangling. Returning the vector keeps its elements where they are.
    for (HostEntry& h : table)
        for (OptionEntry& o : h.options) o.host = &h;
    return table;
}

const std::vector<HostEntry>& table() {
    // Built once, at the first call, and const from then on, so the `host` pointers and what
    // host_table() and find_host() answer stay valid while the program runs.
    static const std::vector<HostEntry> gathered = gather();
    return gathered;
}

// A rate of frames: its period must be a number too.
pc::Status set_fps(Settings& settings, std::string_view value) {
    const auto v = parse_number(value, 0, std::numeric_limits<double>::infinity());
    // Zero skips the division and is accepted. A tiny rate such as 1e-310 is above zero, but its
    // period would be 1e310, more than a double holds, so it is refused.
    if (!v || (*v > 0 && !std::isfinite(1.0 / *v)))
        return pc::failed("expected a number of frames a second, 0 or more");
    settings.machine.fps = *v;
    return {};
}

const Option<Settings> common_rows[] = {
    {.name = "--fps",
     .value = "N",
     .help = "present N frames a second (default 70.086, the VGA's refresh rate;\n"
             "0: as fast as they are drawn); with --video, the times the frames\n"
             "are stamped with; refused with --frames, which writes every frame\n"
             "as it is drawn",
     .kind = Kind::parsed,
     .parse = set_fps,
     .not_with = "--frames"},
    {.name = "--key-after",
     .value = "N",
     .help = "press a key right after the N-th frame (0: before the first one)",
     .kind = Kind::whole,
     .expected = "a frame count, 0 or more",
     .most = std::numeric_limits<double>::infinity(),
     .whole = [](Settings& s, long n) { s.machine.key_after = n; }},
    {.name = "--at",
     .value = "N",
     .help = "start at presentation N (1 to 795) or SCENE:FRAME, a scene's frame\n"
             "counted in its scene (5:40); those before are drawn at once, unseen",
     .kind = Kind::parsed,
     .parse = [](Settings& s, std::string_view v) { return run::set_place(s.run.from, v); }},
    {.name = "--until",
     .value = "N",
     .help = "end after presentation N or SCENE:FRAME, as if the show ended there;\n"
             "with --frames or --video, only --at to --until is written, the files\n"
             "numbered as in the whole show, the video timed from the range's start",
     .kind = Kind::parsed,
     .parse = [](Settings& s, std::string_view v) { return run::set_place(s.run.until, v); }},
    {.name = "--loop",
     .help = "play the show again and again, each time from its start, until a key,\n"
             "a click or closing the window; then the flash and the closing text once",
     .viewers_only = true,
     .parse =
         [](Settings& s, std::string_view) {
             // Having a parse is enough for option_entry to give a row its `apply`, so this flag
             // needs no member of its own; the value is ignored.
             s.run.loop = true;
             return pc::Status{};
         }},
    {.name = "--remix",
     .value = "FILE",
     .help = "play a show of your own: the message, credits, closing text and\n"
             "picture that FILE gives, as key: value lines (see Make your own\n"
             "in the README and the manual); refused with status 2 if FILE says\n"
             "what the show cannot draw",
     .kind = Kind::parsed,
     .parse =
         [](Settings& s, std::string_view v) {
             // Only an empty name is refused at this point; the file itself is not opened here.
             if (v.empty()) return pc::failed("expected the name of a remix file");
             s.run.remix = std::string(v);
             return pc::Status{};
         }},
    {.name = "--gentle",
     .help = "softer colours for viewers sensitive to flashing: no quarter of the\n"
             "screen changes its mean relative luminance by 0.1 or more from a\n"
             "presentation to the next three (the white flashes become a faint\n"
             "glow); the frames' indices stay the exact show's",
     .parse =
         [](Settings& s, std::string_view) {
             s.machine.gentle = true;
             return pc::Status{};
         }},
};

// Kept apart from common_rows so that the music's options can be listed between the two.
const Option<Settings> last_rows[] = {
    {.name = "--help", .help = "show this help and exit", .short_form = "-h"},
    {.name = "--version", .help = "show the name and version and exit", .short_form = "-V"},
};

// The common options, the music's among them, in the order --help lists them.
std::vector<OptionEntry> gather_common() {
    // As in entry(), the reference return type is what makes the options set the caller's settings
    // and not a copy.
    const auto whole = [](Settings& s) -> Settings& { return s; };
    std::vector<OptionEntry> all;
    for (const Option<Settings>& o : common_rows) all.push_back(option_entry(o, whole));
    for (const Option<music::MusicSettings>& o : music::music_options)
        all.push_back(
            option_entry(o, [](Settings& s) -> music::MusicSettings& { return s.music; }));
    for (const Option<Settings>& o : last_rows) all.push_back(option_entry(o, whole));
    return all;
}

} // namespace

std::span<const HostEntry> host_table() {
    return table();
}

std::span<const OptionEntry> common_options() {
    static const std::vector<OptionEntry> gathered = gather_common();
    return gathered;
}

// Takes the row's name ("frames"), not its option ("--frames"), and answers null when no host has
// it.
const HostEntry* find_host(std::string_view name) {
    for (const HostEntry& h : table())
        if (name == h.name) return &h;
    return nullptr;
}

} // namespace hosts
