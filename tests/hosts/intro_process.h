// The real executable run as a child process: its arguments, where it runs, limits on it, and
// what it answered, printed and wrote.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace hosts_test {

struct Outcome {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out, err;
};

// How a run is started: by default from the source tree, where its picture lives.
struct Setup {
    std::optional<rlim_t> file_limit; // on the size of any file it writes
    std::string directory = INTRO_SOURCE_DIR;
    std::string stdout_path;         // where standard output goes, when not to a file of ours
    bool stderr_on_terminal = false; // standard error is a terminal (a pseudo-terminal)
    std::function<void(pid_t)> while_running; // called once the child has started

    static Setup limit(rlim_t bytes) {
        Setup s;
        s.file_limit = bytes;
        return s;
    }
    static Setup in(std::string dir) {
        Setup s;
        s.directory = std::move(dir);
        return s;
    }
    static Setup output_to(std::string path) {
        Setup s;
        s.stdout_path = std::move(path);
        return s;
    }
};

Outcome run_intro(const std::vector<std::string>& args, const Setup& setup = {});

std::string contents(const std::string& path);

} // namespace hosts_test
