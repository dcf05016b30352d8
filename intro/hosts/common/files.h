// What the hosts that write files share: giving a finished file its name without ever
// replacing one that is there, a file written whole before it has a name, the directories a
// run makes for its files, and the partial files that runs killed mid-write leave.
#pragma once

#include "intro/pc/process.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hosts {

// Gives `from` the name `to` unless `to` exists; 0 or an errno value (EEXIST when it does).
int move_without_replacing(const std::string& from, const std::string& to);

// A file written whole before it takes its name: unnamed (O_TMPFILE) where the file system has
// that, so that a process killed meanwhile leaves nothing; elsewhere under a short hidden name
// that carries the process id (".video.partial-PID-N"), which the next run's
// remove_stale_partial_files removes once the process is gone. One that was not placed is
// removed when it is destroyed.
class PendingFile {
  public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Makes one for reading and writing in `dir`, unnamed if `unnamed` and the file system
    // lets it be named later, with the permissions a new file gets; 0 or an errno value.
    int open(const std::string& dir, bool unnamed = true);
    int fd() const { return fd_; }
    // Its hidden name, "" while it has none.
    const std::string& hidden_name() const { return hidden_; }
    // Puts what was written on the disk; 0 or an errno value.
    int sync() const;
    // Names it `target`: never over a name that is there unless `replace`, and then the name
    // is replaced (a link, not the file it leads to). 0 or an errno value, EEXIST when the
    // name is taken.
    int place(const std::string& target, bool replace);

  private:
    int name_hidden(); // a hidden name beside the target, for an unnamed file
    // Makes the file or its link under the first hidden name free; 0 or an errno value.
    int take_hidden_name(const std::function<bool(const char*)>& make);
    std::string dir_, hidden_;
    int fd_ = -1;
    std::unique_ptr<pc::RemovedIfEndedByForce> removal_;
};

// The directories a run made, removed again when it goes, the deepest first. One that anything
// was put in stays (rmdir refuses it), and so does every one above it: only what the run made
// and left empty goes.
class MadeDirectories {
  public:
    MadeDirectories() = default;
    ~MadeDirectories();
    MadeDirectories(const MadeDirectories&) = delete;
    MadeDirectories& operator=(const MadeDirectories&) = delete;

    // Makes `dir` and each missing directory above it, as mkdir -p; 0 or an errno value.
    int make(const std::string& dir);
    bool any() const { return !made_.empty(); }

  private:
    std::vector<std::string> made_; // in the order made, the outermost first
};

// What partial files are: frames (".frame-00001.png.partial-PID-N", named so by
// write_indexed_png) or videos (PendingFile's ".video.partial-PID-N").
enum class Partial { frame, video };

// Removes from `dir` the partial files of that kind of processes that are gone: a run killed
// by SIGKILL or a file size limit cannot remove its own. Answers a line saying what was
// removed, or "" when nothing was.
std::string remove_stale_partial_files(const std::string& dir, Partial kind);

} // namespace hosts
