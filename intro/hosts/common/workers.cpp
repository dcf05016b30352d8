// Worker threads started with the one signal mask the hosts' threads have.
#include "intro/hosts/common/workers.h"

#include <charconv>
#include <csignal>
#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <system_error>

namespace hosts {
namespace {

// New threads start with the mask of the thread making them.
class WorkerSignalMask {
  public:
    // Blocks the four signals in the calling thread and keeps its former mask in saved_. The
    // object must outlive the thread creation it covers and be destroyed on the same thread, since
    // pthread_sigmask acts on the caller alone.
    WorkerSignalMask() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) sigaddset(&blocked, s);
        pthread_sigmask(SIG_BLOCK, &blocked, &saved_);
    }
    // Puts the whole former mask back instead of unblocking the four, so a signal the caller had
    // already blocked stays blocked.
    ~WorkerSignalMask() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    WorkerSignalMask(const WorkerSignalMask&) = delete;
    WorkerSignalMask& operator=(const WorkerSignalMask&) = delete;

  private:
    sigset_t saved_{};
};

// The CPUs the affinity mask allows; 0 when it cannot be read.
unsigned affinity_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

// The process's cgroup v2 path, from the "0::PATH" line of /proc/self/cgroup.
std::string own_cgroup() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    // Lines of cgroup v1 hierarchies start with a nonzero number and are passed over. With no v2
    // line the result is empty, and usable_cpus() then skips the quota.
    while (std::getline(in, line))
        if (line.starts_with("0::")) return line.substr(3);
    return {};
}

} // namespace

unsigned usable_cpus() {
    unsigned cpus = affinity_cpus();
    // hardware_concurrency() may itself answer 0, which is why 0 still counts as unknown in the
    // quota test and becomes 1 at the end.
    if (cpus == 0) cpus = std::thread::hardware_concurrency();
    if (const std::string path = own_cgroup(); !path.empty()) {
        const unsigned quota = cgroup_cpus("/sys/fs/cgroup", path);
        if (quota != 0 && (cpus == 0 || quota < cpus)) cpus = quota;
    }
    return cpus == 0 ? 1 : cpus;
}

unsigned cpus_from_quota(std::string_view cpu_max) {
    const std::size_t space = cpu_max.find(' ');
    if (space == std::string_view::npos) return 0;
    const std::string_view quota_text = cpu_max.substr(0, space);
    std::string_view period_text = cpu_max.substr(space + 1);
    while (!period_text.empty() && (period_text.back() == '\n' || period_text.back() == ' '))
        period_text.remove_suffix(1);
    unsigned long long quota = 0, period = 0;
    // from_chars stops at the first character it can't use and still reports success, so the end
    // is compared too: "100x" is refused instead of read as 100.
    auto read = [](std::string_view text, unsigned long long& value) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        return ec == std::errc() && end == text.data() + text.size();
    };
    if (quota_text == "max" || !read(quota_text, quota) || !read(period_text, period) ||
        period == 0 || quota == 0)
        return 0;
    // Rounds up, so a fraction of a CPU counts as one: "150000 100000" gives 249999 / 100000 = 2,
    // and "50000 100000" gives 1.
    const unsigned long long cpus = (quota + period - 1) / period;
    return cpus > 65536 ? 65536 : static_cast<unsigned>(cpus);
}

unsigned cgroup_cpus(const std::filesystem::path& root, std::string_view path) {
    unsigned fewest = 0;
    // The leading slash has to go, because joining an absolute path to root with / would discard
    // root.
    std::filesystem::path at = std::filesystem::path(path).relative_path();
    // The cgroup itself, then each above it up to the root, whose quota is the lowest limit.
    for (;;) {
        std::ifstream in(root / at / "cpu.max");
        std::string line;
        if (in && std::getline(in, line)) {
            const unsigned cpus = cpus_from_quota(line);
            if (cpus != 0 && (fewest == 0 || cpus < fewest)) fewest = cpus;
        }
        // Tested after the read so that root's own file is looked at too: "/a/b" reads a/b, then
        // a, then root.
        if (at.empty()) return fewest;
        at = at.parent_path();
    }
}

void Workers::start(unsigned count, const std::function<void(unsigned)>& work) {
    // Growing the vector can fail only here, before this call has started a thread.
    threads_.reserve(threads_.size() + count);
    WorkerSignalMask mask;
    for (unsigned i = 0; i < count; ++i) {
        try {
            // The thread gets its own copies of work and i, as it may still run after start() has
            // returned.
            threads_.emplace_back([work, i] { work(i); });
        } catch (const std::system_error&) {
            if (threads_.empty()) throw;
            break;
        }
    }
}

void Workers::join() {
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    // Emptying the list lets start() be called again, and makes the join() in the destructor
    // harmless after an explicit one.
    threads_.clear();
}

} // namespace hosts
