// The modules: code with many libraries behind it (the window's SDL, the terminal's chafa,
// FFmpeg for the recorder and the music, the picture decoders) is a module of its own,
// NAME.so in the program's folder of modules, opened only when a run needs it, so that a run
// that draws into files or prints --version loads none of them. The program exports its own
// symbols, which the modules use.
#pragma once

#include "intro/pc/status.h"

namespace component {

// Opens the module `name` once and finds `symbol` in it, or fails with one line naming the
// module and what is wrong. The module stays loaded until the process ends.
pc::Status load_module(const char* name, const char* symbol, const void*& entry);

// Fails unless `version` is the program's.
pc::Status check_module_version(const char* name, const char* version);

} // namespace component
