// The executable: picks the host from the command line, then runs the show on it.
#include "intro/driver/intro.h"
#include "intro/hosts/command_line.h"
#include "intro/hosts/common/last_words.h"
#include "intro/hosts/session.h"
#include "intro/pc/machine.h"
#include "intro/pc/process.h"

#include <csignal>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    // Before any library opens a file or a socket, and before the run makes anything.
    pc::hold_standard_descriptors();
    pc::install_stop_signals();
    auto parsed = hosts::parse_command_line(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return hosts::close_standard_output(*status);
    hosts::set_last_words(intro::closing_text);
    // Static, so that the host is also closed when the picture loader ends the program.
    static const std::unique_ptr<hosts::Session> session =
        hosts::Session::open(std::get<hosts::Settings>(parsed));
    if (!session) return 1;
    intro::main();
    // After a hang-up the closing text has nowhere to go: the status says the hang-up.
    if (std::ferror(stdout) && session->exit_status() != 128 + SIGHUP) {
        std::fputs("intro: cannot write the closing text to standard output\n", stderr);
        return 1;
    }
    return session->exit_status();
}
