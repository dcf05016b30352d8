// Moving a finished file into place without replacing another; files written before they
// have names; the directories a run makes; the partial files of runs that were killed.
#include "intro/hosts/common/files.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace hosts {

int move_without_replacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without RENAME_NOREPLACE: a hard link refuses to replace just the same.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
}

MadeDirectories::~MadeDirectories() {
    for (auto dir = made_.rbegin(); dir != made_.rend(); ++dir)
        if (::rmdir(dir->c_str()) != 0) break; // not empty: neither is any above it
}

int MadeDirectories::make(const std::string& dir) {
    // Each prefix ending before a slash, then the whole: one that exists is left as it is.
    for (std::size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
        const std::string prefix = dir.substr(0, end);
        if (::mkdir(prefix.c_str(), 0777) == 0) {
            made_.push_back(prefix);
        } else if (errno != EEXIST) {
            return errno;
        }
        if (end == std::string::npos) break;
    }
    struct stat made{};
    if (::stat(dir.c_str(), &made) != 0) return errno;
    return S_ISDIR(made.st_mode) ? 0 : ENOTDIR;
}

namespace {

constexpr std::string_view frame_head = ".frame-", frame_middle = ".png.partial-";
constexpr std::string_view video_head = ".video.partial-";

// The path through which an unnamed file is given a name.
std::string descriptor_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Whether linkat can name the unnamed file: its path under /proc leads to the same file.
bool nameable(int fd) {
    struct stat direct{};
    struct stat through{};
    return ::fstat(fd, &direct) == 0 && ::stat(descriptor_path(fd).c_str(), &through) == 0 &&
           direct.st_dev == through.st_dev && direct.st_ino == through.st_ino;
}

} // namespace

PendingFile::~PendingFile() {
    if (!hidden_.empty()) ::unlink(hidden_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

int PendingFile::open(const std::string& dir, bool unnamed) {
    dir_ = dir;
    if (unnamed) {
        fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ >= 0 && nameable(fd_)) return 0;
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            return errno; // the folder's own fault, which a named file would meet as well
        }
    }
    return take_hidden_name([this](const char* path) {
        fd_ = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd_ >= 0;
    });
}

int PendingFile::name_hidden() {
    return take_hidden_name([this](const char* path) {
        return ::linkat(AT_FDCWD, descriptor_path(fd_).c_str(), AT_FDCWD, path,
                        AT_SYMLINK_FOLLOW) == 0;
    });
}

int PendingFile::take_hidden_name(const std::function<bool(const char*)>& make) {
    // A name already taken (a run killed mid-write whose number came back) is skipped.
    const std::string stem =
        dir_ + "/" + std::string(video_head) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = stem + std::to_string(attempt);
        if (make(path.c_str())) {
            hidden_ = std::move(path);
            removal_ = std::make_unique<pc::RemovedIfEndedByForce>(hidden_);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int PendingFile::sync() const {
    return ::fsync(fd_) == 0 ? 0 : errno;
}

int PendingFile::place(const std::string& target, bool replace) {
    if (hidden_.empty() && !replace) {
        // linkat never replaces a name.
        if (::linkat(AT_FDCWD, descriptor_path(fd_).c_str(), AT_FDCWD, target.c_str(),
                     AT_SYMLINK_FOLLOW) != 0)
            return errno;
        return 0;
    }
    if (hidden_.empty()) {
        if (int error = name_hidden(); error != 0) return error;
    }
    const int error = replace ? (std::rename(hidden_.c_str(), target.c_str()) == 0 ? 0 : errno)
                              : move_without_replacing(hidden_, target);
    if (error != 0) return error;
    hidden_.clear();
    removal_.reset();
    return 0;
}

namespace {

// Digits alone, as a number that fits `value`.
bool read_number(std::string_view text, int& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// The process that wrote `name` if it is the exact name of a partial file of that kind (for a
// frame ".frame-" five or more digits ".png.partial-" PID "-" N, for a video
// ".video.partial-" PID "-" N), else 0.
pid_t partial_writer(std::string_view name, Partial kind) {
    if (kind == Partial::frame) {
        if (!name.starts_with(frame_head)) return 0;
        name.remove_prefix(frame_head.size());
        const std::size_t digits = name.find_first_not_of("0123456789");
        if (digits == std::string_view::npos || digits < 5) return 0;
        name.remove_prefix(digits);
        if (!name.starts_with(frame_middle)) return 0;
        name.remove_prefix(frame_middle.size());
    } else {
        if (!name.starts_with(video_head)) return 0;
        name.remove_prefix(video_head.size());
    }
    const std::size_t dash = name.find('-');
    int pid = 0, attempt = 0;
    if (dash == std::string_view::npos || !read_number(name.substr(0, dash), pid) ||
        !read_number(name.substr(dash + 1), attempt))
        return 0;
    return pid;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

} // namespace

std::string remove_stale_partial_files(const std::string& dir, Partial kind) {
    const std::unique_ptr<DIR, DirCloser> listing(::opendir(dir.c_str()));
    if (!listing) return {};
    int removed = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        const pid_t pid = partial_writer(entry->d_name, kind);
        // Only a process that is surely gone: one of another user answers EPERM, and stays.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (::unlinkat(::dirfd(listing.get()), entry->d_name, 0) == 0) ++removed;
    }
    if (removed == 0) return {};
    return "removed " + std::to_string(removed) + " partial " +
           (kind == Partial::frame ? "frame" : "video") + " file" + (removed == 1 ? "" : "s") +
           " left in '" + dir + "' by " + (removed == 1 ? "a run that was" : "runs that were") +
           " killed";
}

} // namespace hosts
