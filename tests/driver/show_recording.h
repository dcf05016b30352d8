// Runs the whole show in-process on a headless machine and keeps what every presentation
// showed: a hash of its colour indices and one of its palette, and optionally a look inside.
#pragma once

#include "intro/pc/frame.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace show_recording {

struct FrameHashes {
    std::uint64_t pixels = 0;
    std::uint64_t palette = 0;
    bool operator==(const FrameHashes&) const = default;
};

struct Recording {
    std::vector<FrameHashes> frames;
    std::string output; // what the show wrote to standard output
    int keys_left = 0;  // keystrokes still waiting when it ended
};

// A directory of its own holding a copy of `picture` as intro.pcx, the working directory for
// its lifetime, then removed; the working directory returns.
class ScratchDirectory {
  public:
    explicit ScratchDirectory(const std::filesystem::path& picture);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  private:
    std::filesystem::path path_, previous_;
};

// Standard output of the process, taken into a temporary file until take() or the end.
class CapturedStdout {
  public:
    CapturedStdout();
    ~CapturedStdout();
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    std::string take();
    long written() const; // bytes so far
  private:
    void restore();
    std::FILE* file_;
    int saved_ = -1;
};

// FNV-1a, 64 bits: enough to notice any change in a frame.
std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t n, std::uint64_t h = 0xcbf29ce484222325);

// The hashes of a frame as a host receives it.
FrameHashes hashes_of(const pc::Frame& frame);

// One line a frame, "NNNNN PIXELS PALETTE" in hexadecimal, as the golden record holds them.
std::string line(std::size_t number, const FrameHashes& f);

// One line a file, "NNNNN HASH SIZE": the FNV-1a hash of its bytes and their count, as
// tests/hosts/show_png_files.txt holds them.
std::string file_line(std::size_t number, std::span<const std::uint8_t> bytes);

// Runs intro::main() once, in a fresh temporary directory holding a copy of `picture` as
// intro.pcx, as a new process would start it: pentagram phase 0, frame buffer and text layer
// cleared. `key_after` presses a key after that many presentations (0: before the first).
// `look` is called at every presentation, with the frame as the host receives it. `fps` paces
// the presentations on the virtual clock as --fps does (0: unpaced, every one at time 0 but
// for the show's own waits).
Recording run_show(const std::filesystem::path& picture, std::optional<long> key_after = {},
                   const std::function<void(const pc::Frame&)>& look = {}, double fps = 0.0);

// The command line of the programs that print a record of the show, `name` PICTURE: the lines
// `record` makes of a run on that picture, one a line on standard output. Answers the exit
// status; a wrong command line, a missing picture or an exception says so in one line.
int print_record(
    int argc, char** argv, const char* name,
    const std::function<std::vector<std::string>(const std::filesystem::path&)>& record);

} // namespace show_recording
