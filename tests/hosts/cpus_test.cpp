// The pools sized from the CPUs the process may use: a cgroup's quota read and walked up, and a
// run pinned to two CPUs starting no more workers than that.
#include "intro/hosts/common/workers.h"
#include "intro/hosts/host_table.h"
#include "intro/hosts/settings.h"

#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>

namespace {

using hosts_test::ScratchDir;

// Checks how many CPUs the worker pools may count on, and that hosts keep to that number. The
// first two tests feed quota lines, then a made-up cgroup tree in a scratch directory, to the
// functions that read them. The last one narrows the thread's CPU mask, opens a host and counts
// the process's threads before, during and after.
TEST(Cpus, AQuotaIsWholeCpusRoundedUp) {
    struct Case {
        const char* cpu_max;
        // Zero means no limit could be read, which covers "max" as well as malformed lines.
        unsigned cpus;
    };
    // Quota over period, rounded up: 150000 / 100000 is 1.5 and gives 2, and 50000 / 100000 gives
    // 1, so a small quota never comes out as 0.
    const Case cases[] = {
        {"max 100000\n", 0},
        {"200000 100000\n", 2},
        {"150000 100000", 2},
        {"50000 100000\n", 1},
        {"100000 100000", 1},
        {"0 100000", 0},
        {"200000 0", 0},
        {"", 0},
        {"200000", 0},
        {"-5 100000", 0},
        {"2x 100000", 0},
        {"200000 100000 7", 0},
        {"99999999999999999999 1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hosts::cpus_from_quota(c.cpu_max), c.cpus) << '"' << c.cpu_max << '"';
}

TEST(Cpus, TheFewestQuotaFromTheCgroupUpIsTheLimit) {
    ScratchDir root;
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is read. Writing the same directory again replaces its line.
    const auto quota = [&](const std::string& dir, const std::string& line) {
        std::filesystem::create_directories(root.path() / dir);
        std::ofstream(root.path() / dir / "cpu.max") << line << '\n';
    };
    quota("a", "max 100000");
    quota("a/b", "300000 100000");
    quota("a/b/c", "max 100000");
    EXPECT_EQ(hosts::cgroup_cpus(root.path(), "/a/b/c"), 3u) << "a parent's quota holds";
    quota("a", "150000 100000");
    // From c upwards the limits are none, 3 and 2 (1.5 rounded up), and the smallest wins.
    EXPECT_EQ(hosts::cgroup_cpus(root.path(), "/a/b/c"), 2u) << "the lowest one above holds";
    EXPECT_EQ(hosts::cgroup_cpus(root.path(), "/a/b/c/none"), 2u) << "a cgroup without a file";
    EXPECT_EQ(hosts::cgroup_cpus(root.path(), "/"), 0u) << "the root has no quota";
    EXPECT_EQ(hosts::cgroup_cpus(root.path() / "missing", "/a"), 0u) << "no cgroup file system";
}

// The threads of this process now.
long threads_now() {
    long n = 0;
    // Linux lists one entry here for each thread, the calling one included.
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// The calling thread, and so the threads it starts, on at most the first two of its CPUs.
class PinnedToTwoCpus {
  public:
    PinnedToTwoCpus() {
        sched_getaffinity(0, sizeof saved_, &saved_);
        cpu_set_t two;
        CPU_ZERO(&two);
        // Stops after two CPUs, or with one where the thread has only one; allowed_ holds the real
        // count.
        for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; ++cpu)
            if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &two);
        allowed_ = CPU_COUNT(&two);
        // Threads inherit the mask of the thread that starts them, so this must come before a host
        // is opened.
        sched_setaffinity(0, sizeof two, &two);
    }
    ~PinnedToTwoCpus() { sched_setaffinity(0, sizeof saved_, &saved_); }
    PinnedToTwoCpus(const PinnedToTwoCpus&) = delete;
    PinnedToTwoCpus& operator=(const PinnedToTwoCpus&) = delete;
    long allowed() const { return allowed_; }

  private:
    cpu_set_t saved_{};
    long allowed_ = 0;
};

TEST(Cpus, PinnedToTwoCpusAHostStartsNoMoreWorkersThanThat) {
    struct Case {
        const char* host;
        std::function<void(hosts::Settings&, const ScratchDir&)> aim;
    };
    const Case cases[] = {
        {"frames", [](hosts::Settings& s, const ScratchDir& d) { s.frames.dir = d / "frames"; }},
        {"video", [](hosts::Settings& s, const ScratchDir& d) { s.video.file = d / "show.mkv"; }},
    };
    for (const Case& c : cases) {
        ScratchDir scratch;
        PinnedToTwoCpus pinned;
        ASSERT_EQ(hosts::usable_cpus(), static_cast<unsigned>(pinned.allowed()));
        hosts::Settings settings;
        settings.host = hosts::find_host(c.host);
        ASSERT_NE(settings.host, nullptr) << c.host;
        c.aim(settings, scratch);
        // Taken after pinning and just before opening, so the difference is the host's own
        // threads.
        const long before = threads_now();
        std::unique_ptr<pc::Host> host;
        std::unique_ptr<music::Source> no_music;
        ASSERT_EQ(settings.host->open(settings, no_music, host).error, "") << c.host;
        // The workers have started when the host is open.
        EXPECT_EQ(threads_now() - before, pinned.allowed()) << c.host;
        // Destroying the host must also end its workers, or the next case would start from a
        // higher count.
        host.reset();
        EXPECT_EQ(threads_now(), before) << c.host << ": its workers ended with it";
    }
}

} // namespace
