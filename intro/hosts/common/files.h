// What the hosts that write files share: giving a finished file its name without ever
// replacing one that is there, the directories a run makes for its files, and the partial
// files that runs killed mid-write leave.
#pragma once

#include <string>
#include <vector>

namespace hosts {

// Gives `from` the name `to` unless `to` exists; 0 or an errno value (EEXIST when it does).
int move_without_replacing(const std::string& from, const std::string& to);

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

// Removes from `dir` the partial frame files (".frame-00001.png.partial-PID-N", named so by
// write_indexed_png) of processes that are gone: a run killed by SIGKILL or a file size limit
// cannot remove its own. Answers a line saying what was removed, or "" when nothing was.
std::string remove_stale_partial_frames(const std::string& dir);

} // namespace hosts
