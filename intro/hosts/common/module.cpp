// The host modules, loaded from the one folder the build puts them in, found from the program's
// own place (as its installed picture is) and never from a path the environment or the current
// folder could change.
#include "intro/hosts/common/module.h"

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <system_error>

namespace hosts {
namespace {

// INTRO_MODULES_FROM_PROGRAM: the modules' folder from the program's folder; INTRO_MODULES:
// where the configured prefix puts it.
std::filesystem::path module_folder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return INTRO_MODULES;
    return (program.parent_path() / INTRO_MODULES_FROM_PROGRAM).lexically_normal();
}

} // namespace

pc::Status load_module(const char* name, const char* symbol, const void*& entry) {
    const std::string file = (module_folder() / (std::string(name) + ".so")).string();
    const std::string cannot = std::string("cannot load the ") + name + " module: ";
    // Every symbol bound now, so that a module that does not fit this program fails here and
    // not in the middle of the show; local, so that modules cannot clash.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return pc::failed(cannot + (why != nullptr ? why : file));
    }
    entry = ::dlsym(handle, symbol);
    if (entry == nullptr) return pc::failed(cannot + file + " has no " + symbol);
    return {};
}

pc::Status check_module_version(const char* name, const char* version) {
    if (version != nullptr && std::strcmp(version, INTRO_VERSION) == 0) return {};
    return pc::failed(std::string("cannot load the ") + name + " module: it is version " +
                      (version != nullptr ? version : "unknown") + ", the program " +
                      INTRO_VERSION);
}

} // namespace hosts
