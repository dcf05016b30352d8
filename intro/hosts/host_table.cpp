// The table of hosts, gathered from the rows the hosts declare beside their code, and the
// options every host takes.
#include "intro/hosts/host_table.h"

#include "intro/music/options.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace hosts {
namespace {

// A host's row as the table keeps it: its settings are its part of the whole.
template <class HostSettings>
HostEntry entry(HostSettings Settings::* part, const HostRow<HostSettings>& row) {
    HostEntry e{row.name,
                row.option,
                row.value,
                row.value_optional,
                row.help,
                row.by_default,
                row.options_title,
                {},
                {},
                {},
                {},
                row.available,
                {}};
    e.open = [part, open = row.open, module = row.module](const Settings& s,
                                                          std::unique_ptr<pc::Host>& host) {
        OpenHost<HostSettings> opener = open;
        if (module.name != nullptr) {
            if (pc::Status status = find_opener(module, opener); !status.ok()) return status;
        }
        return opener(s.*part, run::machine_for(s.run, s.machine), host);
    };
    if (row.apply)
        e.apply = [part, apply = row.apply](Settings& s, std::string_view value) {
            return apply(s.*part, value);
        };
    if (row.check)
        e.check = [part, check = row.check](const Settings& s) { return check(s.*part); };
    for (const Option<HostSettings>& o : row.options)
        e.options.push_back(
            {.option = o.name,
             .value = o.value,
             .help = o.help,
             .apply = [part, apply = o.apply](
                          Settings& s, std::string_view value) { return apply(s.*part, value); },
             .short_form = o.short_form,
             .value_optional = o.value_optional,
             .picks_host = o.picks_host});
    return e;
}

// The hosts. A new one is a folder of its own with its row, and a line here.
std::vector<HostEntry> gather() {
    std::vector<HostEntry> table;
    table.push_back(entry(&Settings::window, window_row));
    // The window's lab and its screensaver's window are how the run goes, too.
    table.back().steer = [](Settings& s) {
        s.run.lab = s.window.lab;
        s.run.saver = s.window.saver;
    };
    table.push_back(entry(&Settings::terminal, terminal_row));
    table.push_back(entry(&Settings::frames, frames_row));
    table.push_back(entry(&Settings::video, video_row));
    for (HostEntry& h : table)
        for (OptionEntry& o : h.options) o.host = &h;
    return table;
}

const std::vector<HostEntry>& table() {
    static const std::vector<HostEntry> gathered = gather();
    return gathered;
}

std::optional<double> parse_rate(std::string_view s) {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v < 0)
        return std::nullopt;
    if (v > 0 && !std::isfinite(1.0 / v)) return std::nullopt; // no frame period to wait
    return v;
}

pc::Status set_fps(Settings& settings, std::string_view value) {
    auto v = parse_rate(value);
    if (!v) return pc::failed("expected a number of frames a second, 0 or more");
    settings.machine.fps = *v;
    return {};
}

pc::Status set_key_after(Settings& settings, std::string_view value) {
    auto v = parse_count(value);
    if (!v) return pc::failed("expected a frame count, 0 or more");
    settings.machine.key_after = v;
    return {};
}

pc::Status set_at(Settings& settings, std::string_view value) {
    return run::set_place(settings.run.from, value);
}

pc::Status set_until(Settings& settings, std::string_view value) {
    return run::set_place(settings.run.until, value);
}

pc::Status set_remix(Settings& settings, std::string_view value) {
    if (value.empty()) return pc::failed("expected the name of a remix file");
    settings.run.remix = std::string(value);
    return {};
}

pc::Status set_gentle(Settings& settings, std::string_view /*value*/) {
    settings.machine.gentle = true;
    return {};
}

pc::Status set_loop(Settings& settings, std::string_view /*value*/) {
    settings.run.loop = true;
    return {};
}

const OptionEntry common_rows[] = {
    {"--fps", "N",
     "present N frames a second (default 70.086, the VGA's refresh rate;\n"
     "0: as fast as they are drawn); with --video, the times the frames\n"
     "are stamped with; refused with --frames, which writes every frame\n"
     "as it is drawn",
     set_fps, nullptr, "--frames"},
    {"--key-after", "N", "press a key right after the N-th frame (0: before the first one)",
     set_key_after},
    {"--at", "N",
     "start at presentation N (1 to 795) or SCENE:FRAME, a scene's frame\n"
     "counted in its scene (5:40); those before are drawn at once, unseen",
     set_at},
    {"--until", "N",
     "end after presentation N or SCENE:FRAME, as if the show ended there;\n"
     "with --frames or --video, only --at to --until is written, the files\n"
     "numbered as in the whole show, the video timed from the range's start",
     set_until},
    {"--loop", nullptr,
     "play the show again and again, each time from its start, until a key,\n"
     "a click or closing the window; then the flash and the closing text once",
     set_loop, nullptr, nullptr, nullptr, true},
    {"--remix", "FILE",
     "play a show of your own: the message, credits, closing text and\n"
     "picture that FILE gives, as key: value lines (see Make your own\n"
     "in the README and the manual); refused with status 2 if FILE says\n"
     "what the show cannot draw",
     set_remix},
    {"--gentle", nullptr,
     "softer colours for viewers sensitive to flashing: no quarter of the\n"
     "screen changes its mean relative luminance by 0.1 or more from a\n"
     "presentation to the next three (the white flashes become a faint\n"
     "glow); the frames' indices stay the exact show's",
     set_gentle},
};

const OptionEntry last_rows[] = {
    {"--help", nullptr, "show this help and exit", nullptr, nullptr, nullptr, "-h"},
    {"--version", nullptr, "show the name and version and exit", nullptr, nullptr, nullptr, "-V"},
};

// With a soundtrack, M in the window and the terminal mutes it instead of being a key.
pc::Status with_music(Settings& s, std::string_view value,
                      pc::Status (*apply)(music::MusicSettings&, std::string_view)) {
    pc::Status status = apply(s.music, value);
    if (status.ok() && !s.music.file.empty()) s.window.mute_key = s.terminal.mute_key = true;
    return status;
}

// The common options, the music's among them, in the order --help lists them.
std::vector<OptionEntry> gather_common() {
    std::vector<OptionEntry> all(std::begin(common_rows), std::end(common_rows));
    for (const hosts::Option<music::MusicSettings>& o : music::music_options)
        all.push_back({o.name, o.value, o.help,
                       [apply = o.apply](Settings& s, std::string_view value) {
                           return with_music(s, value, apply);
                       },
                       nullptr, nullptr, nullptr, false});
    all.insert(all.end(), std::begin(last_rows), std::end(last_rows));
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

const HostEntry* find_host(std::string_view name) {
    for (const HostEntry& h : table())
        if (name == h.name) return &h;
    return nullptr;
}

} // namespace hosts
