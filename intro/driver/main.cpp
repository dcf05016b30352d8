// The executable: picks the host from the command line, then runs the show on it.
#include "intro/driver/intro.h"
#include "intro/platform/host.h"

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    auto parsed = platform::parse_command_line(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    // Static, so that the host is also closed when the picture loader ends the program.
    static const std::unique_ptr<platform::Host> host =
        platform::Host::open(std::get<platform::Options>(parsed));
    if (!host) return 1;
    intro::main();
    if (std::ferror(stdout)) {
        std::fputs("intro: cannot write the closing text to standard output\n", stderr);
        return 1;
    }
    return host->exit_status();
}
