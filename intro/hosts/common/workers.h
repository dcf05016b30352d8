// The threads that work beside the drawing thread (the frame writers, the video's encoders),
// all started one way: the stop signals blocked in them, so that they reach the drawing
// thread, where the machine notes them, and SIGXFSZ blocked, so that a write past the file size
// limit fails with EFBIG in the writer (the process ignores it too: see
// pc::install_stop_signals).
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

namespace hosts {

// The CPUs this process may use, which every pool is sized from: those its affinity allows
// (taskset, a container's cpuset), fewer where a cgroup's quota gives it less time than
// that, and at least one. Counted at each call, for the calling thread.
unsigned usable_cpus();

// What a cgroup v2 cpu.max line ("QUOTA PERIOD", or "max PERIOD") allows, in whole CPUs rounded
// up; 0 when it sets no limit or cannot be read.
unsigned cpus_from_quota(std::string_view cpu_max);

// The fewest CPUs the quotas of the cgroup `path` (as /proc/self/cgroup names it, "/a/b") and
// of those above it allow, under the cgroup v2 file system at `root`; 0: no limit.
unsigned cgroup_cpus(const std::filesystem::path& root, std::string_view path);

class Workers {
  public:
    Workers() = default;
    ~Workers() { join(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Starts up to `count` threads, the i-th running work(i). Fewer start when the system has
    // no more to give; throws std::system_error when not even one does.
    void start(unsigned count, const std::function<void(unsigned)>& work);

    // Waits for every thread to end.
    void join();

    unsigned size() const { return static_cast<unsigned>(threads_.size()); }

  private:
    std::vector<std::thread> threads_;
};

} // namespace hosts
