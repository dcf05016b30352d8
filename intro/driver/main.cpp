// The executable: picks the host from the command line, then runs the show on it.
#include "intro/driver/intro.h"
#include "intro/platform/host.h"

int main(int argc, char** argv) {
    auto parsed = platform::parse_command_line(argc, argv);
    if (const int* status = std::get_if<int>(&parsed)) return *status;
    auto host = platform::Host::open(std::get<platform::Options>(parsed));
    if (!host) return 1;
    intro::main();
    return host->exit_status();
}
