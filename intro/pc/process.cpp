// Holding the standard descriptors open on /dev/null; the stop signals and their deadline.
#include "intro/pc/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <semaphore.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pc {

void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        // The lowest free number is fd itself, since the ones below it are open by now.
        const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (held >= 0 && held != fd) ::close(held); // taken meanwhile: nothing left to hold
    }
}

namespace {

volatile std::sig_atomic_t pending_signal = 0;
sem_t signal_noted; // posted by the handler: a deadline starts

// How long a noted signal waits for the machine to take it, in seconds the process could have
// run. While the show runs the machine looks at least every 10 ms; a signal still waiting
// after this finds the process stuck in a call that does not come back.
constexpr double longest_signal_wait = 0.5;
constexpr auto deadline_step = std::chrono::milliseconds(10);

// Files to remove when the process is ended by force; never destroyed, so that an end during
// the exit still finds them.
std::mutex& removals_mutex = *new std::mutex;
std::vector<std::string>& removals = *new std::vector<std::string>;

void (*volatile sudden_end)() = nullptr;
volatile std::sig_atomic_t signals_noted = 0; // a bit for each signal noted once

[[noreturn]] void end_by_force(int sig);

extern "C" void note_signal(int sig) {
    const int saved_errno = errno;
    if ((signals_noted & (1 << sig)) != 0) end_by_force(sig); // the second of its kind
    signals_noted = signals_noted | (1 << sig);
    pending_signal = sig;
    ::sem_post(&signal_noted);
    errno = saved_errno;
}

// The CPU time each other thread of the process has had, by thread id, and whether any of
// them is runnable (running or waiting for a CPU); nothing where /proc does not say.
struct Threads {
    std::map<long, long long> ran_ns;
    bool runnable = false;
};

// A small file of /proc whole, or what could be read of it: the thread it tells of may end
// while it is read, which a stream would answer by throwing.
std::string read_proc_file(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(fd);
    return text;
}

Threads sample_threads(long self) {
    Threads threads;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return threads;
    while (const dirent* entry = ::readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || tid == self) continue;
        const std::string dir = std::string("/proc/self/task/") + entry->d_name;
        const std::string times = read_proc_file(dir + "/schedstat");
        char* ran_end = nullptr;
        const long long ran = std::strtoll(times.c_str(), &ran_end, 10);
        if (ran_end != times.c_str()) threads.ran_ns[tid] = ran;
        // The state follows the name in parentheses, which may hold anything.
        const std::string stat = read_proc_file(dir + "/stat");
        if (const auto close = stat.rfind(')');
            close != std::string::npos && close + 2 < stat.size())
            threads.runnable = threads.runnable || stat[close + 2] == 'R';
    }
    ::closedir(tasks);
    return threads;
}

// What the host must put back is put back (a terminal's modes), what the run made goes, then
// the signal's default action ends the process. Also run inside a signal handler: a second
// signal finds the lock taken only when it came in the middle of a change to the list.
[[noreturn]] void end_by_force(int sig) {
    if (void (*put_back)() = sudden_end; put_back != nullptr) put_back();
    if (removals_mutex.try_lock()) {
        for (const std::string& path : removals) ::unlink(path.c_str());
        removals_mutex.unlock();
    }
    std::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(sig);
    std::_Exit(128 + sig);
}

// Runs each deadline, in steps. While a thread of the process is runnable, a step counts only
// the CPU time the process had in it: starved, it had little. While none is, the process waits
// on something outside it, and the whole step counts: stuck in a call, it waits on for ever.
[[noreturn]] void keep_deadlines() {
    using clock = std::chrono::steady_clock;
    const long self = ::gettid();
    for (;;) {
        if (::sem_wait(&signal_noted) != 0) continue;
        double could_run = 0;
        clock::time_point then = clock::now();
        Threads threads_then = sample_threads(self);
        while (const int sig = pending_signal) {
            std::this_thread::sleep_for(deadline_step);
            const clock::time_point now = clock::now();
            Threads threads = sample_threads(self);
            const double step = std::chrono::duration<double>(now - then).count();
            long long ran = 0;
            for (const auto& [tid, ns] : threads.ran_ns)
                if (auto before = threads_then.ran_ns.find(tid);
                    before != threads_then.ran_ns.end())
                    ran += std::max(0LL, ns - before->second);
            could_run += threads.runnable ? std::min(step, double(ran) * 1e-9) : step;
            then = now;
            threads_then = std::move(threads);
            if (could_run >= longest_signal_wait && pending_signal == sig) end_by_force(sig);
        }
    }
}

// Once a process: a forked one starts its own.
void start_deadline_thread() {
    static pid_t started_in = 0;
    if (started_in == ::getpid()) return;
    started_in = ::getpid();
    ::sem_init(&signal_noted, 0, 0);
    // The thread takes no signal itself.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
        std::thread(keep_deadlines).detach();
    } catch (const std::system_error&) { // NOLINT(bugprone-empty-catch)
        // No thread to be had: without a deadline, a second signal still ends the process.
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

} // namespace

void install_stop_signals() {
    start_deadline_thread();
    struct sigaction action{};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call blocked when the signal comes returns (EINTR), rather than waiting
    // on; the writes of frames and of the terminal go on after an interrupted one by
    // themselves. A second signal of a kind ends a process that does not stop, once what it
    // must put back is put back.
    signals_noted = 0;
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr); // the terminal went away
    // Past a file size limit a write fails (EFBIG) and is reported, on whichever thread it is,
    // rather than the signal ending the process with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {
extern "C" void end_quietly(int /*sig*/) {
    ::_exit(0);
}
} // namespace

void end_quietly_on_sigterm() {
    struct sigaction action{};
    action.sa_handler = end_quietly;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
}

void set_sudden_end(void (*put_back)()) {
    sudden_end = put_back;
}

int waiting_stop_signal() {
    return pending_signal;
}

int take_stop_signal() {
    const int sig = pending_signal;
    pending_signal = 0;
    return sig;
}

RemovedIfEndedByForce::RemovedIfEndedByForce(std::string path) : path_(std::move(path)) {
    std::lock_guard lock(removals_mutex);
    removals.push_back(path_);
}

RemovedIfEndedByForce::~RemovedIfEndedByForce() {
    std::lock_guard lock(removals_mutex);
    if (auto it = std::find(removals.begin(), removals.end(), path_); it != removals.end())
        removals.erase(it);
}

} // namespace pc
