// The child process runner of the executable's tests.
#include "intro_process.h"

#include "scratch_dir.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace hosts_test {

// Runs the executable in a forked child and gathers its exit status and output in an Outcome. The
// argument array is built before the fork; the child redirects its output, changes directory,
// applies the file limit and execs. The parent runs the hook, drains the pseudo-terminal if there
// is one, and only then waits and reads the captured files.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

namespace {

// Everything the child writes to the terminal until it closes it.
std::string read_terminal(int master) {
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        // The 60 seconds bound each wait for output, not the whole run; on a timeout the text so
        // far is returned.
        if (::poll(&p, 1, 60000) <= 0) break;
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n <= 0) break; // EIO once the child's side is closed
        text.append(buffer, std::size_t(n));
    }
    return text;
}

} // namespace

Outcome run_intro(const std::vector<std::string>& args, const Setup& setup) {
    ScratchDir io;
    std::string out_path = io / "out", err_path = io / "err";
    std::vector<std::string> argv_strings{INTRO_BINARY};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argv_strings.size() + 1);
    for (auto& a : argv_strings) argv.push_back(a.data());
    argv.push_back(nullptr);

    int master = -1, terminal = -1;
    if (setup.stderr_on_terminal && ::openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0)
        return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        const std::string& to = setup.stdout_path.empty() ? out_path : setup.stdout_path;
        int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = setup.stderr_on_terminal
                      ? terminal
                      : ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        if (master >= 0) ::close(master);
        if (::chdir(setup.directory.c_str()) != 0) ::_exit(127);
        if (setup.file_limit) {
            ::signal(SIGXFSZ, SIG_IGN);
            // An ignored signal stays ignored across execv, so a write past the limit fails with
            // EFBIG instead of killing the child.
            rlimit limit{*setup.file_limit, *setup.file_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome outcome;
    // A copy of the terminal side left open here would keep the read on master from ending when
    // the child exits.
    if (terminal >= 0) ::close(terminal);
    if (pid > 0 && setup.while_running) setup.while_running(pid);
    if (master >= 0) {
        outcome.err = read_terminal(master);
        ::close(master);
    }
    int wstatus = 0;
    // A child killed by a signal leaves status at -1; 127 means its setup or execv failed.
    if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
        outcome.status = WEXITSTATUS(wstatus);
    // With stdout_path set, out_path is never created and this yields an empty string.
    outcome.out = contents(out_path);
    if (!setup.stderr_on_terminal) outcome.err = contents(err_path);
    return outcome;
}

} // namespace hosts_test
