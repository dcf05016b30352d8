// The headless host: no window, a virtual clock, every presented frame written to a directory
// as frame-00001.png, frame-00002.png, ... by a pool of encoder threads, so files appear in
// any order, each whole under its final name.
#include "intro/hosts/frames/frames.h"
#include "intro/hosts/common/encoder_pool.h"
#include "intro/hosts/common/files.h"
#include "intro/pc/host.h"
#include "intro/pc/message.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <unistd.h>

namespace hosts {
namespace {

namespace fs = std::filesystem;

class FrameFiles final : public pc::Host {
  public:
    // The directories this run made and never wrote a frame into go again with `made`, also
    // when the show ends early (a missing picture), once the writers are done.
    FrameFiles(std::string dir, std::unique_ptr<MadeDirectories> made, unsigned encoders)
        : dir_(std::move(dir)), made_(std::move(made)), pool_(encoders) {}
    ~FrameFiles() override {
        (void)pool_.finish(); // a failure was reported when the show stopped for it
    }
    FrameFiles(const FrameFiles&) = delete;
    FrameFiles& operator=(const FrameFiles&) = delete;

    pc::Status show(const pc::Frame& frame) override {
        std::array<char, 32> name{};
        std::snprintf(name.data(), name.size(), "frame-%05ld.png", frame.number);
        return pool_.submit((fs::path(dir_) / name.data()).string(), frame);
    }
    // Every presented frame is written, also after a signal: the run ends with whole files.
    pc::Status display_off(bool /*cut_short*/) override { return pool_.finish(); }
    bool real_time() const override { return false; }

  private:
    std::string dir_;
    std::unique_ptr<MadeDirectories> made_;
    EncoderPool pool_; // ends before made_ looks at the directories
};

bool is_frame_name(const std::string& name) {
    return name.starts_with("frame-") && name.ends_with(".png");
}

// Fine when `dir` is a directory (made now with its missing parents, noted in `made`, if it was
// missing) that holds no frames.
pc::Status prepare_directory(const std::string& dir, MadeDirectories& made) {
    std::error_code ec;
    fs::file_status status = fs::status(dir, ec);
    if (status.type() == fs::file_type::not_found) {
        if (int error = made.make(dir); error != 0)
            return pc::failed("cannot create directory '" + dir + "': " + std::strerror(error));
        return {};
    }
    if (ec) return pc::failed("cannot use '" + dir + "': " + ec.message());
    if (status.type() != fs::file_type::directory)
        return pc::failed("'" + dir + "' is not a directory");

    std::set<std::string> frames; // sorted, so the message names the first
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (is_frame_name(name)) frames.insert(name);
    }
    if (ec) return pc::failed("cannot read directory '" + dir + "': " + ec.message());
    if (!frames.empty()) {
        std::string count =
            frames.size() == 1 ? "" : " and " + std::to_string(frames.size() - 1) + " more";
        return pc::failed("'" + dir + "' already holds frames (" + *frames.begin() + count +
                          "); remove them or choose another directory");
    }
    if (std::string note = remove_stale_partial_files(dir, Partial::frame); !note.empty())
        pc::report(note);
    return {};
}

// A file made and removed again: write permission bits do not stop root, a read-only mount
// or a full disk does.
pc::Status probe_writable(const std::string& dir) {
    std::string probe = (fs::path(dir) / ".intro-probe-XXXXXX").string();
    int fd = ::mkstemp(probe.data());
    if (fd < 0) return pc::failed("cannot write in '" + dir + "': " + std::strerror(errno));
    const char byte = 0;
    bool written = ::write(fd, &byte, 1) == 1;
    int error = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    ::unlink(probe.c_str());
    if (!written) return pc::failed("cannot write in '" + dir + "': " + std::strerror(error));
    return {};
}

} // namespace

pc::Status open_frames(const FramesSettings& settings, const pc::MachineOptions& /*machine*/,
                       std::unique_ptr<pc::Host>& host) {
    const std::string& dir = settings.dir;
    auto made = std::make_unique<MadeDirectories>();
    if (pc::Status s = prepare_directory(dir, *made); !s.ok()) return s;
    std::unique_ptr<FrameFiles> files;
    try {
        files = std::make_unique<FrameFiles>(dir, std::move(made), settings.encoders);
    } catch (const std::system_error& e) {
        return pc::failed(std::string("cannot start the frame writers: ") + e.what());
    }
    if (pc::Status s = probe_writable(dir); !s.ok()) return s;
    host = std::move(files);
    return {};
}

} // namespace hosts
