// The executable: the host the command line picks, and the show played into it once.
#include "intro/hosts/command_line.h"
#include "intro/hosts/common/last_words.h"
#include "intro/hosts/open_host.h"
#include "intro/music/music.h"
#include "intro/pc/machine.h"
#include "intro/pc/message.h"
#include "intro/pc/process.h"
#include "intro/remix/load.h"
#include "intro/run/play.h"

#include <cstdio>
#include <exception>

namespace {

// The music of --music, opened once before any host, so that a file that cannot be played opens
// no window and makes no file: a live host plays it along, a recording host puts it in its file.
// Null without --music, or when a stop signal came while it opened.
pc::Status open_music(const music::MusicSettings& settings, const music::MusicModule*& player,
                      std::unique_ptr<music::Source>& source) {
    if (settings.file.empty()) return {};
    if (pc::Status s = music::load_music(player); !s.ok()) return s;
    return player->open(settings, source);
}

int play(int argc, char** argv) {
    // Before any library opens a file or a socket, and before the run makes anything.
    pc::hold_standard_descriptors();
    pc::install_stop_signals();
    auto parsed = hosts::parse_command_line(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return hosts::close_standard_output(*status);
    auto& settings = std::get<hosts::Settings>(parsed);
    // A screensaver is stopped with SIGTERM, and plays until then.
    if (settings.run.saver) pc::end_quietly_on_sigterm();
    // A remix is read, picture and all, before anything opens: refused, nothing is.
    if (!settings.run.remix.empty()) {
        const remix::Loaded loaded = remix::load_remix(settings.run.remix, settings.run.content);
        if (!loaded.ok()) {
            pc::report(loaded.error);
            return loaded.status;
        }
        const std::string title = remix::title_of(settings.run.content.closing);
        settings.window.title = title.empty() ? pc::program_name : title;
    }
    hosts::set_last_words(settings.run.content.closing.c_str());
    const music::MusicModule* player = nullptr;
    std::unique_ptr<music::Source> music;
    if (pc::Status s = open_music(settings.music, player, music); !s.ok()) {
        pc::report(s.error);
        return 1;
    }
    std::unique_ptr<pc::Host> host = hosts::open_host(settings, music);
    if (!host) return 1;
    pc::Follower* follower = nullptr; // the music, for a viewer that holds the show
    // Not taken into a file: played along.
    if (music) player->play_along(std::move(music), settings.music, host, follower);
    // Static, so that the host is also closed when the picture loader ends the program.
    static run::Run run(std::move(host), run::machine_for(settings.run, settings.machine),
                        settings.run.content);
    return run::play(run, settings.run, follower);
}

} // namespace

int main(int argc, char** argv) {
    // What nothing else caught (memory ran out) is one line and a failure, not an abort.
    try {
        return play(argc, argv);
    } catch (const std::exception& e) {
        pc::report(e.what());
        return 1;
    }
}
