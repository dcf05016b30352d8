// The video recorder host: no window, the virtual clock, and every presentation one frame of a
// video file written by FFmpeg's libraries: FFV1 for archives, H.264 for sharing.
#include "intro/hosts/recorder/recorder.h"
#include "intro/hosts/common/files.h"
#include "intro/hosts/common/workers.h"
#include "intro/hosts/recorder/pictures.h"
#include "intro/hosts/recorder/progress.h"
#include "intro/hosts/recorder/soundtrack.h"
#include "intro/hosts/recorder/video_writer.h"
#include "intro/pc/message.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace hosts {
namespace {

// How a presentation becomes a video frame:
//  1. show() copies the colour indices and the palette into a free slot. The next
//     presentation says how long it stayed on the monitor, and then it is queued; one replaced
//     before its refresh came (--fps above the refresh rate) never reached the monitor and is
//     dropped.
//  2. Worker threads take the queued slots and turn them into the video's pixels, each screen
//     pixel scale_x by scale_y of them (and, for FFV1, whose frames stand alone, encode them
//     side by side).
//  3. In sequence, one at a time, each slot goes into the file (through the H.264 encoder,
//     which has threads of its own), stamped with the refresh that first showed it, in ticks
//     of 1796/125875 s. The file has no name yet (a PendingFile beside the target).
//  4. At mode 3 the workers finish, the encoder is drained, the trailer written and the file
//     given the target's name. Anything else (a failure, a signal, an early exit) removes it;
//     a signal that comes before it has its name does too, and one after leaves it whole.

constexpr VideoFormat formats[] = {
    {".mkv", "lossless archive", "matroska", "ffv1", true, 1, 1, "flac"},
    // ALAC: lossless, and what QuickTime's players decode (they take no FLAC in a .mov).
    {".mov", "lossless archive with exact timestamps", "mov", "ffv1", true, 1, 1, "alac"},
    {".mp4", "H.264 for sharing", "mp4", "libx264", false, 5, 6, "aac"},
};

// Slots in flight hold at most about this many bytes of video pixels.
constexpr double slot_budget = 256.0 * 1024 * 1024;

class VideoRecorder final : public pc::Host {
  public:
    // `clip`: a range from the middle of the show, timed from its first frame.
    VideoRecorder(std::string target, std::unique_ptr<PendingFile> file, bool force,
                  long show_length, bool clip)
        : target_(std::move(target)), file_(std::move(file)), force_(force), progress_(show_length),
          clip_(clip) {}
    ~VideoRecorder() override { abandon(); }
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Opens the writer on the temporary file and starts the workers.
    pc::Status start(const VideoFormat& format, int scale_x, int scale_y,
                     std::unique_ptr<Soundtrack> sound);

    pc::Status display_on() override {
        progress_.start();
        return {};
    }
    pc::Status display_off(bool cut_short) override;
    pc::Status show(const pc::Frame& frame) override;
    bool real_time() const override { return false; }

  private:
    std::string cannot_write(const std::string& why) const {
        return "cannot write '" + target_ + "': " + why;
    }
    void work(int worker);
    void write_in_order(std::unique_ptr<VideoSlot> slot);
    void fail(const std::string& why);
    bool failed();
    std::unique_ptr<VideoSlot> free_slot();
    void release(std::unique_ptr<VideoSlot> slot);
    void queue(std::unique_ptr<VideoSlot> slot);
    pc::Status finish();
    void abandon();
    static bool stopping() { return pc::waiting_stop_signal() != 0; }

    std::string target_;
    std::unique_ptr<PendingFile> file_;
    bool force_;
    std::unique_ptr<VideoWriter> writer_ = std::make_unique<VideoWriter>();
    Progress progress_;
    std::unique_ptr<VideoSlot> pending_; // presented, its duration not known yet
    long presented_ = 0;
    bool clip_;
    long long first_refresh_ = 0; // a clip's first frame's, its time 0
    bool done_ = false;           // placed or abandoned
    bool reported_ = false;       // show() failed, with its message

    std::mutex mutex_; // guards what follows up to order_mutex_
    std::condition_variable queued_changed_, free_changed_; // a worker waits, show() waits
    std::deque<std::unique_ptr<VideoSlot>> queued_, free_;
    long next_queued_ = 0;
    bool ending_ = false;     // no more slots come: drain the queue, then end
    bool abandoning_ = false; // end now
    std::string error_;       // the first failure

    std::mutex order_mutex_; // guards the writer's file and what follows
    std::map<long, std::unique_ptr<VideoSlot>> prepared_;
    long next_written_ = 0;

    Workers workers_; // last, so that they end before what they use goes
};

pc::Status VideoRecorder::start(const VideoFormat& format, int scale_x, int scale_y,
                                std::unique_ptr<Soundtrack> sound) {
    if (pc::Status s = writer_->open(file_->fd(), format, scale_x, scale_y, std::move(sound));
        !s.ok())
        return pc::failed(cannot_write(s.error));
    const int workers = writer_->workers();
    const double frame_bytes =
        double(pc::video_memory_size) * scale_x * scale_y * (format.lossless ? 4.0 : 1.5);
    const auto spare = static_cast<int>(std::clamp(slot_budget / frame_bytes, 2.0, 16.0));
    for (int i = 0; i < workers + spare; ++i) free_.push_back(std::make_unique<VideoSlot>());
    try {
        workers_.start(static_cast<unsigned>(workers),
                       [this](unsigned worker) { work(static_cast<int>(worker)); });
    } catch (const std::system_error& e) {
        return pc::failed(cannot_write(std::string("cannot start its threads: ") + e.what()));
    }
    return {};
}

void VideoRecorder::work(int worker) {
    for (;;) {
        std::unique_ptr<VideoSlot> slot;
        bool skip = false;
        {
            std::unique_lock lock(mutex_);
            queued_changed_.wait(lock,
                                 [this] { return !queued_.empty() || ending_ || abandoning_; });
            if (abandoning_ || queued_.empty()) return;
            slot = std::move(queued_.front());
            queued_.pop_front();
            skip = !error_.empty();
        }
        // After a failure the slots only go round, so that show() never waits for ever.
        if (!skip) {
            if (pc::Status s = writer_->prepare(worker, *slot); !s.ok()) fail(s.error);
        }
        write_in_order(std::move(slot));
    }
}

void VideoRecorder::write_in_order(std::unique_ptr<VideoSlot> slot) {
    std::lock_guard order(order_mutex_);
    const long sequence = slot->sequence;
    prepared_.emplace(sequence, std::move(slot));
    while (!prepared_.empty() && prepared_.begin()->first == next_written_) {
        std::unique_ptr<VideoSlot> next = std::move(prepared_.begin()->second);
        prepared_.erase(prepared_.begin());
        ++next_written_;
        if (!failed()) {
            if (pc::Status s = writer_->write(*next); !s.ok()) fail(s.error);
        }
        release(std::move(next));
    }
}

void VideoRecorder::fail(const std::string& why) {
    std::lock_guard lock(mutex_);
    if (error_.empty()) error_ = why;
}

bool VideoRecorder::failed() {
    std::lock_guard lock(mutex_);
    return !error_.empty();
}

std::unique_ptr<VideoSlot> VideoRecorder::free_slot() {
    std::unique_lock lock(mutex_);
    free_changed_.wait(lock, [this] { return !free_.empty(); });
    std::unique_ptr<VideoSlot> slot = std::move(free_.front());
    free_.pop_front();
    return slot;
}

void VideoRecorder::release(std::unique_ptr<VideoSlot> slot) {
    std::lock_guard lock(mutex_);
    free_.push_back(std::move(slot));
    free_changed_.notify_one();
}

void VideoRecorder::queue(std::unique_ptr<VideoSlot> slot) {
    std::lock_guard lock(mutex_);
    slot->sequence = next_queued_++;
    queued_.push_back(std::move(slot));
    queued_changed_.notify_one();
}

pc::Status VideoRecorder::show(const pc::Frame& frame) {
    if (frame.width != pc::screen_width || frame.height != pc::screen_height) {
        reported_ = true;
        return pc::failed(cannot_write("a frame is not 320x200"));
    }
    {
        std::lock_guard lock(mutex_);
        if (!error_.empty()) {
            progress_.clear();
            reported_ = true;
            return pc::failed(cannot_write(error_));
        }
    }
    pc::Frame timed = frame;
    if (clip_) {
        if (presented_ == 0) {
            first_refresh_ = frame.refresh;
            writer_->skip_music(first_refresh_);
        }
        timed.refresh -= first_refresh_;
    }
    if (pending_ && timed.refresh > pending_->shown.refresh()) {
        pending_->duration = timed.refresh - pending_->shown.refresh();
        queue(std::move(pending_));
    }
    if (!pending_) pending_ = free_slot();
    pending_->shown.take(timed);
    ++presented_;
    progress_.update(writer_->frames_written(), writer_->ticks_written());
    return {};
}

pc::Status VideoRecorder::display_off(bool cut_short) {
    if (done_) return {};
    progress_.clear();
    if (presented_ == 0 && !cut_short) {
        abandon(); // the show ended before it began (no picture): no video either
        return {};
    }
    const pc::Status finished = cut_short ? pc::Status{} : finish();
    if (done_) return {};
    abandon();
    if (!finished.ok()) return pc::failed(cannot_write(finished.error));
    // A failure of this host has been reported already; any other stop is said here.
    if (!reported_) pc::report("the show was stopped; '" + target_ + "' was not written");
    return {};
}

// Fine when the file is whole and named, or stopped by a signal on the way (not done); else
// why it could not be.
pc::Status VideoRecorder::finish() {
    if (pending_) {
        pending_->duration = 1; // mode 3 follows at once: one refresh
        queue(std::move(pending_));
    }
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        queued_changed_.notify_all();
    }
    workers_.join();
    if (!error_.empty()) return pc::failed(error_);
    if (stopping()) return {};
    if (pc::Status s = writer_->finish(); !s.ok()) return s;
    writer_.reset();
    // On the disk, then named; never over a file that appeared meanwhile unless forced.
    if (int error = file_->sync(); error != 0) return pc::failed(std::strerror(error));
    if (stopping()) return {};
    if (int error = file_->place(target_, force_); error != 0)
        return pc::failed(error == EEXIST ? "it appeared meanwhile; --force replaces it"
                                          : std::strerror(error));
    done_ = true;
    return {};
}

void VideoRecorder::abandon() {
    if (done_) return;
    done_ = true;
    {
        std::lock_guard lock(mutex_);
        abandoning_ = true;
        queued_changed_.notify_all();
    }
    workers_.join();
    progress_.clear();
    prepared_.clear();
    writer_.reset();
    file_.reset();
}

// The ending of `name`, in lower case.
std::string ending_of(const std::string& name) {
    std::string ending = std::filesystem::path(name).extension().string();
    std::transform(ending.begin(), ending.end(), ending.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ending;
}

std::string endings_that_work() {
    std::vector<std::string> endings;
    for (const VideoFormat& f : formats)
        endings.push_back(std::string(f.ending) + " (" + f.purpose + ")");
    for (const PictureFormat& f : picture_formats)
        endings.push_back(std::string(f.ending) + " (" + f.purpose + ")");
    std::string list;
    for (std::size_t i = 0; i < endings.size(); ++i) {
        if (i > 0) list += i + 1 == endings.size() ? " or " : ", ";
        list += endings[i];
    }
    return list;
}

} // namespace

// Fine when the target may be written: not a directory, not a device, not there unless forced.
// A link is there even when it leads nowhere; forced, the link is replaced.
pc::Status check_target(const std::string& target, bool force) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto status = fs::status(target, ec);
    if (status.type() == fs::file_type::not_found) {
        if (fs::symlink_status(target, ec).type() != fs::file_type::symlink) return {};
    } else if (ec) {
        return pc::failed("cannot use '" + target + "': " + ec.message());
    } else if (status.type() == fs::file_type::directory) {
        return pc::failed("'" + target + "' is a directory");
    } else if (status.type() != fs::file_type::regular) {
        return pc::failed("'" + target + "' is not a regular file");
    }
    if (!force) return pc::failed("'" + target + "' already exists; --force replaces it");
    return {};
}

pc::Status open_video_as(const VideoSettings& settings, const pc::MachineOptions& machine,
                         const VideoFormat& format, std::unique_ptr<pc::Host>& host) {
    const std::string& target = settings.file;
    if (machine.fps <= 0)
        return pc::failed("cannot write '" + target +
                          "': --fps 0 leaves no time between frames; leave --fps out");
    if (pc::Status s = check_target(target, settings.force); !s.ok()) return s;
    if (pc::Status s = missing_library(format); !s.ok())
        return pc::failed("cannot write '" + target + "': " + s.error);
    // The music was opened before the host, so that one that cannot be played leaves nothing.
    std::unique_ptr<Soundtrack> sound;
    if (settings.music.source != nullptr)
        sound = std::make_unique<Soundtrack>(settings.music.source, settings.music.start,
                                             settings.music.volume);
    const std::filesystem::path path(target);
    const std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
    auto file = std::make_unique<PendingFile>();
    if (int error = file->open(dir); error != 0)
        return pc::failed("cannot write '" + target + "': " + std::strerror(error));
    if (std::string note = remove_stale_partial_files(dir, Partial::video); !note.empty())
        pc::report(note);
    // The bar runs over the range asked for: --at to --until.
    long length = settings.show_length;
    if (length > 0)
        length = (machine.shown_until > 0 ? machine.shown_until : length) - machine.shown_from + 1;
    auto recorder = std::make_unique<VideoRecorder>(target, std::move(file), settings.force, length,
                                                    machine.shown_from > 1);
    const int scale_x = settings.scale_x > 0 ? settings.scale_x : format.scale_x;
    const int scale_y = settings.scale_y > 0 ? settings.scale_y : format.scale_y;
    if (pc::Status s = recorder->start(format, scale_x, scale_y, std::move(sound)); !s.ok())
        return s;
    host = std::move(recorder);
    return {};
}

pc::Status open_video(const VideoSettings& settings, const pc::MachineOptions& machine,
                      std::unique_ptr<pc::Host>& host) {
    const std::string ending = ending_of(settings.file);
    for (const VideoFormat& format : formats)
        if (ending == format.ending) return open_video_as(settings, machine, format, host);
    for (const PictureFormat& format : picture_formats)
        if (ending == format.ending) return open_picture(settings, machine, format, host);
    return pc::failed("cannot write '" + settings.file + "': a video file's name ends in " +
                      endings_that_work());
}

extern "C" const HostModule<VideoSettings> velmoran_host_recorder{INTRO_VERSION, open_video};

} // namespace hosts
