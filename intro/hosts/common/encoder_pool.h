// Frames written as PNG files by worker threads, each with an encoder of its own, while the
// drawing thread goes on with the next frames. The queue is bounded, so memory stays small.
#pragma once

#include "intro/hosts/common/frame_copy.h"
#include "intro/hosts/common/png_writer.h"
#include "intro/hosts/common/workers.h"
#include "intro/pc/frame.h"
#include "intro/pc/status.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hosts {

class EncoderPool {
  public:
    // `workers` threads (0: one a CPU the process may use), with up to `per_worker` frames each
    // waiting in the queue. Throws std::system_error when not even one thread can be started.
    explicit EncoderPool(unsigned workers = 0, std::size_t per_worker = 2);
    // Writes what is still queued (unless a write failed), then ends the threads.
    ~EncoderPool();
    EncoderPool(const EncoderPool&) = delete;
    EncoderPool& operator=(const EncoderPool&) = delete;

    // Copies the frame and queues it to be written to `path` (see PngEncoder::write); waits
    // while the queue is full. Once a write has failed, queues nothing and answers as finish().
    pc::Status submit(std::string path, const pc::Frame& frame);

    // Waits until every queued frame is on disk. After a failure the frames still waiting are
    // dropped, those being written finish, and the answer is the failure of the lowest-numbered
    // frame that failed, so a run reports the same frame however its writes were shared out.
    pc::Status finish();

    std::size_t workers() const { return threads_.size(); }

    // A frame copied for the writers.
    struct Job {
        std::string path;
        FrameCopy frame;
    };

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable work_ready_; // a job queued, or closing
    std::condition_variable job_done_;   // a slot free, or the queue emptier
    std::deque<std::unique_ptr<Job>> queue_;
    std::vector<std::unique_ptr<Job>> spare_; // slots to copy frames into, kept for reuse
    std::size_t slots_ = 0;                   // made so far
    std::size_t max_slots_ = 0;               // queued and being written
    std::size_t busy_ = 0;                    // being written now
    bool closing_ = false;
    bool failed_ = false;
    long failed_number_ = 0;
    std::string failure_;
    Workers threads_; // last, so that they end before what they use goes
};

} // namespace hosts
