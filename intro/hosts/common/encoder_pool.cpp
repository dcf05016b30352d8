// The frame writers' threads: a bounded queue of copied frames, the first failure kept.
#include "intro/hosts/common/encoder_pool.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>

namespace hosts {
namespace {

// A failure rather than an exception, which would end the process from a worker thread.
pc::Status write(PngEncoder& encoder, const EncoderPool::Job& job) {
    try {
        return encoder.write(job.path, job.frame.frame());
    } catch (const std::exception& e) {
        return pc::failed("cannot write '" + job.path + "': " + e.what());
    }
}

} // namespace

EncoderPool::EncoderPool(unsigned workers, std::size_t per_worker) {
    if (workers == 0) workers = usable_cpus();
    max_slots_ = workers * (per_worker + 1);
    // Fewer writers than asked for still write every frame.
    threads_.start(workers, [this](unsigned /*worker*/) { work(); });
}

EncoderPool::~EncoderPool() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    work_ready_.notify_all();
    threads_.join();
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
    try {
        job->frame.take(frame);
    } catch (const std::bad_alloc&) {
        std::lock_guard lock(mutex_);
        spare_.push_back(std::move(job));
        return pc::failed("cannot write '" + path + "': out of memory");
    }
    job->path = std::move(path);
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
            if (!written.ok() && (!failed_ || job->frame.number() < failed_number_)) {
                failed_ = true;
                failed_number_ = job->frame.number();
                failure_ = std::move(written.error);
            }
        }
        spare_.push_back(std::move(job));
        // Wakes submit() for the free slot and finish() for the shorter queue.
        job_done_.notify_all();
    }
}

} // namespace hosts
