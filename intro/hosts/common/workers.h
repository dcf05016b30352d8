// The threads that work beside the drawing thread (the frame writers, the video's encoders),
// all started one way: the stop signals blocked in them, so that they reach the drawing
// thread, where the machine notes them, and SIGXFSZ blocked, so that a write past the file size
// limit fails with EFBIG in the writer (the process ignores it too: see
// pc::install_stop_signals).
#pragma once

#include <functional>
#include <thread>
#include <vector>

namespace hosts {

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
