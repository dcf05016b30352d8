// For the rare host that must end the process from where it is (Xlib exits from inside a call
// on a lost connection it was not told to survive): the text the run prints last, set by the
// executable, and the way out that still prints it after the one-line message.
#pragma once

#include <string>

namespace hosts {

void set_last_words(const char* text);
[[noreturn]] void end_run_now(const std::string& message, int status);

} // namespace hosts
