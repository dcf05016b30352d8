// The way out of the process from inside a host, still printing the run's last words.
#include "intro/hosts/common/last_words.h"

#include "intro/pc/message.h"

#include <cstdio>
#include <cstdlib>

namespace hosts {

namespace {
const char* last_words = "";
} // namespace

void set_last_words(const char* text) {
    last_words = text;
}

void end_run_now(const std::string& message, int status) {
    pc::report(message);
    std::fputs(last_words, stdout);
    std::fflush(stdout);
    std::_Exit(status);
}

} // namespace hosts
