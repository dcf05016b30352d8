// The animated picture host: no window, the virtual clock, and the presentations of the range
// kept as stills (merged where one equals the one before) until mode 3, when they are written
// into a file without a name that takes the target's once it is whole.
#include "intro/hosts/recorder/pictures.h"
#include "intro/hosts/common/files.h"
#include "intro/hosts/recorder/picture_writers.h"
#include "intro/hosts/recorder/progress.h"
#include "intro/pc/message.h"
#include "intro/pc/process.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

namespace hosts {
namespace {

class PictureRecorder final : public pc::Host {
  public:
    PictureRecorder(std::string target, std::unique_ptr<PendingFile> file, bool force,
                    const PictureFormat& format, PictureShape shape)
        : target_(std::move(target)), file_(std::move(file)), force_(force), format_(format),
          shape_(shape), stills_(format.kind == PictureKind::gif ? gif_every : 1) {}

    pc::Status display_on() override { return {}; }
    pc::Status display_off(bool cut_short) override;
    pc::Status show(const pc::Frame& frame) override;
    bool real_time() const override { return false; }

  private:
    std::string cannot_write(const std::string& why) const {
        return "cannot write '" + target_ + "': " + why;
    }
    pc::Status finish();
    static bool stopping() { return pc::waiting_stop_signal() != 0; }

    std::string target_;
    std::unique_ptr<PendingFile> file_;
    bool force_;
    const PictureFormat& format_;
    PictureShape shape_;
    StillCollector stills_;
    bool reported_ = false; // show() failed, with its message
};

pc::Status PictureRecorder::show(const pc::Frame& frame) {
    if (frame.width != pc::screen_width || frame.height != pc::screen_height) {
        reported_ = true;
        return pc::failed(cannot_write("a frame is not 320x200"));
    }
    try {
        stills_.add(frame);
    } catch (const std::bad_alloc&) {
        reported_ = true;
        return pc::failed(cannot_write("out of memory for the range's frames"));
    }
    return {};
}

pc::Status PictureRecorder::display_off(bool cut_short) {
    if (!file_) return {};
    if (stills_.presentations() == 0 && !cut_short) {
        file_.reset(); // the show ended before it began (no picture): no file either
        return {};
    }
    const pc::Status finished = cut_short ? pc::Status{} : finish();
    if (!file_) return {}; // named
    file_.reset();
    if (!finished.ok()) return pc::failed(cannot_write(finished.error));
    if (!reported_) pc::report("the show was stopped; '" + target_ + "' was not written");
    return {};
}

// Fine when the file is whole and named (file_ gone), or stopped by a signal on the way; else
// why it could not be.
pc::Status PictureRecorder::finish() {
    std::vector<Still>& stills = stills_.finish();
    Progress progress(static_cast<long>(stills.size()));
    progress.start();
    const StillsWritten written = [&](std::size_t done) {
        if (done > 0) progress.update(static_cast<long>(done), stills[done - 1].end);
        return !stopping();
    };
    const auto write = format_.kind == PictureKind::apng   ? write_apng
                       : format_.kind == PictureKind::webp ? write_webp
                                                           : write_gif;
    pc::Status s = write(file_->fd(), stills, shape_, written);
    progress.clear();
    if (!s.ok()) return s;
    if (stopping()) return {};
    // On the disk, then named; never over a file that appeared meanwhile unless forced.
    if (int error = file_->sync(); error != 0) return pc::failed(std::strerror(error));
    if (stopping()) return {};
    if (int error = file_->place(target_, force_); error != 0)
        return pc::failed(error == EEXIST ? "it appeared meanwhile; --force replaces it"
                                          : std::strerror(error));
    file_.reset();
    return {};
}

} // namespace

pc::Status open_picture(const VideoSettings& settings, const pc::MachineOptions& machine,
                        const PictureFormat& format, std::unique_ptr<pc::Host>& host) {
    const std::string& target = settings.file;
    if (machine.fps <= 0)
        return pc::failed("cannot write '" + target +
                          "': --fps 0 leaves no time between frames; leave --fps out");
    if (settings.music.source != nullptr)
        return pc::failed("cannot write '" + target + "': a " + format.ending +
                          " picture has no sound; --music goes with .mkv, .mov or .mp4");
    if (pc::Status s = check_target(target, settings.force); !s.ok()) return s;
    const std::filesystem::path path(target);
    const std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
    auto file = std::make_unique<PendingFile>();
    if (int error = file->open(dir); error != 0)
        return pc::failed("cannot write '" + target + "': " + std::strerror(error));
    if (std::string note = remove_stale_partial_files(dir, Partial::video); !note.empty())
        pc::report(note);
    // Square pixels at 4:3 by default: browsers show a picture's pixels square.
    const PictureShape shape{settings.scale_x > 0 ? settings.scale_x : 5,
                             settings.scale_y > 0 ? settings.scale_y : 6};
    host =
        std::make_unique<PictureRecorder>(target, std::move(file), settings.force, format, shape);
    return {};
}

} // namespace hosts
