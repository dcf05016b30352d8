// Worker threads started with the one signal mask the hosts' threads have.
#include "intro/hosts/common/workers.h"

#include <csignal>
#include <pthread.h>
#include <system_error>

namespace hosts {
namespace {

// New threads start with the mask of the thread making them.
class WorkerSignalMask {
  public:
    WorkerSignalMask() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) sigaddset(&blocked, s);
        pthread_sigmask(SIG_BLOCK, &blocked, &saved_);
    }
    ~WorkerSignalMask() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    WorkerSignalMask(const WorkerSignalMask&) = delete;
    WorkerSignalMask& operator=(const WorkerSignalMask&) = delete;

  private:
    sigset_t saved_{};
};

} // namespace

void Workers::start(unsigned count, const std::function<void(unsigned)>& work) {
    threads_.reserve(threads_.size() + count);
    WorkerSignalMask mask;
    for (unsigned i = 0; i < count; ++i) {
        try {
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
    threads_.clear();
}

} // namespace hosts
