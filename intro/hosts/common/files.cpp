// Moving a finished file into place without replacing another; the directories a run makes;
// the partial files of runs that were killed.
#include "intro/hosts/common/files.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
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
    struct stat made {};
    if (::stat(dir.c_str(), &made) != 0) return errno;
    return S_ISDIR(made.st_mode) ? 0 : ENOTDIR;
}

namespace {

// Digits alone, as a number that fits `value`.
bool read_number(std::string_view text, int& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// The process that wrote `name` if it is the exact name of a partial frame file
// (".frame-" five or more digits ".png.partial-" PID "-" N), else 0.
pid_t partial_frame_writer(std::string_view name) {
    constexpr std::string_view head = ".frame-", middle = ".png.partial-";
    if (!name.starts_with(head)) return 0;
    name.remove_prefix(head.size());
    const std::size_t digits = name.find_first_not_of("0123456789");
    if (digits == std::string_view::npos || digits < 5) return 0;
    name.remove_prefix(digits);
    if (!name.starts_with(middle)) return 0;
    name.remove_prefix(middle.size());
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

std::string remove_stale_partial_frames(const std::string& dir) {
    const std::unique_ptr<DIR, DirCloser> listing(::opendir(dir.c_str()));
    if (!listing) return {};
    int removed = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        const pid_t pid = partial_frame_writer(entry->d_name);
        // Only a process that is surely gone: one of another user answers EPERM, and stays.
        if (pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (::unlinkat(::dirfd(listing.get()), entry->d_name, 0) == 0) ++removed;
    }
    if (removed == 0) return {};
    return "removed " + std::to_string(removed) + " partial frame file" +
           (removed == 1 ? "" : "s") + " left in '" + dir + "' by " +
           (removed == 1 ? "a run that was" : "runs that were") + " killed";
}

} // namespace hosts
