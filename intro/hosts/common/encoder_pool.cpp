// The frame writers' threads: a bounded queue of copied frames, the first failure kept.
#include "intro/hosts/common/encoder_pool.h"

#include <algorithm>
#include <csignal>
#include <exception>
#include <new>
#include <pthread.h>
#include <system_error>

namespace hosts {
namespace {

// The stop signals go to the drawing thread, where the machine notes them; a write past the
// file size limit fails with EFBIG in the writer instead of raising SIGXFSZ there.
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

// A failure rather than an exception, which would end the process from a worker thread.
pc::Status write(PngEncoder& encoder, const EncoderPool::Job& job) {
    try {
        return encoder.write(job.path, job.frame);
    } catch (const std::exception& e) {
        return pc::failed("cannot write '" + job.path + "': " + e.what());
    }
}

} // namespace

EncoderPool::EncoderPool(unsigned workers, std::size_t per_worker) {
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    max_slots_ = workers * (per_worker + 1);
    threads_.reserve(workers);
    WorkerSignalMask mask; // new threads start with the mask of the thread making them
    for (unsigned i = 0; i < workers; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            if (threads_.empty()) throw; // fewer writers than asked for still write every frame
            break;
        }
    }
}

EncoderPool::~EncoderPool() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& t : threads_) t.join();
}

pc::Status EncoderPool::submit(std::string path, const pc::Frame& frame) {
    std::unique_ptr<Job> job;
    {
        std::unique_lock lock(mutex_);
        job_done_.wait(lock, [this] { return failed_ || !spare_.empty() || slots_ < max_slots_; });
        if (failed_) {
            lock.unlock();
            return finish();
        }
        if (spare_.empty()) {
            ++slots_;
            job = std::make_unique<Job>();
        } else {
            job = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // The copy is made outside the lock, so the writers are not held up by it. Its memory is
    // the slot's from its first frame on.
    const std::size_t size = static_cast<std::size_t>(frame.width) * frame.height;
    try {
        job->pixels.assign(frame.pixels, frame.pixels + size);
    } catch (const std::bad_alloc&) {
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(job));
        return pc::failed("cannot write '" + path + "': out of memory");
    }
    job->path = std::move(path);
    job->frame = frame;
    job->frame.pixels = job->pixels.data();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
    }
    work_ready_.notify_one();
    return {};
}

pc::Status EncoderPool::finish() {
    std::unique_lock lock(mutex_);
    job_done_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
    if (failed_) return pc::failed(failure_);
    return {};
}

void EncoderPool::work() {
    PngEncoder encoder; // its memory kept from frame to frame
    std::unique_lock lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return; // closing, and nothing left to write
        std::unique_ptr<Job> job = std::move(queue_.front());
        queue_.pop_front();
        if (!failed_) {
            ++busy_;
            lock.unlock();
            pc::Status written = write(encoder, *job);
            lock.lock();
            --busy_;
            if (!written.ok() && (!failed_ || job->frame.number < failed_number_)) {
                failed_ = true;
                failed_number_ = job->frame.number;
                failure_ = std::move(written.error);
            }
        }
        spare_.push_back(std::move(job));
        // Wakes submit() for the free slot and finish() for the shorter queue.
        job_done_.notify_all();
    }
}

} // namespace hosts
