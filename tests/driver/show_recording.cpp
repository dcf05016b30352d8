// The in-process show runner behind the timeline tests and the golden record.
#include "show_recording.h"

#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/pc/machine.h"
#include "intro/picture/picture.h"
#include "intro/text/text.h"
#include "intro/video/video.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace show_recording {
namespace {

// Plays the whole show against a host that keeps two hashes for each presented frame instead of
// the frame itself. run_show() sets the surroundings up in order: scratch directory, fresh
// globals, machine, captured output; then it runs the show and collects the text and the waiting
// keys before these are torn down in reverse. line() and file_line() turn results into record
// lines, and print_record() wraps such a record as a command-line program.
class RecordingHost final : public pc::Host {
  public:
    RecordingHost(Recording& into, const std::function<void(const pc::Frame&)>& look)
        : into_(into), look_(look) {}

    pc::Status show(const pc::Frame& frame) override {
        into_.frames.push_back(hashes_of(frame));
        if (look_) look_(frame);
        return {};
    }
    bool real_time() const override { return false; }

  private:
    // Both references belong to the caller: the recording and the callback must outlive the host,
    // as they do in run_show().
    Recording& into_;
    const std::function<void(const pc::Frame&)>& look_;
};

} // namespace

ScratchDirectory::ScratchDirectory(const std::filesystem::path& picture) {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("intro-show-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
    std::filesystem::copy_file(picture, path_ / "intro.pcx");
    // Saved before the change of directory, since the destructor needs it to find the way back.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

// The error_code overloads report failure without throwing, which a destructor must not do. The
// process leaves the directory before it is removed.
ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

CapturedStdout::CapturedStdout() : file_(std::tmpfile()) {
    if (file_ == nullptr) throw std::runtime_error("no temporary file for standard output");
    // Text already buffered belongs to the old destination; without this flush it would end up in
    // the temporary file.
    std::fflush(stdout);
    saved_ = ::dup(::fileno(stdout));
    ::dup2(::fileno(file_), ::fileno(stdout));
}

CapturedStdout::~CapturedStdout() {
    restore();
    std::fclose(file_);
}

// Restoring first flushes the last buffered text into the file, so that the rewind and the reading
// see all of it. Standard output is back in its old place from here on.
std::string CapturedStdout::take() {
    restore();
    std::string text;
    std::rewind(file_);
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file_)) text.append(buffer, n);
    return text;
}

// Flushes first because fstat() counts only what has reached the file. Answers -1 if the size
// cannot be had.
long CapturedStdout::written() const {
    std::fflush(stdout);
    struct stat st{};
    return ::fstat(::fileno(file_), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Runs from both take() and the destructor; saved_ at -1 makes the second call do nothing. The
// flush must precede the switch back, or captured text would go to the real output.
void CapturedStdout::restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, ::fileno(stdout));
    ::close(saved_);
    saved_ = -1;
}

// Passing an earlier result as h continues that hash over further bytes; with n at 0, h comes back
// unchanged. The product wraps modulo 2^64, as the hash intends.
std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t n, std::uint64_t h) {
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 0x100000001b3;
    }
    return h;
}

FrameHashes hashes_of(const pc::Frame& frame) {
    // Copied out as r, g, b so that the hash does not depend on the layout of a palette entry:
    // entry 255 fills bytes 765 to 767.
    std::uint8_t palette[768];
    for (int e = 0; e < 256; ++e) {
        palette[3 * e] = frame.palette[e].r;
        palette[3 * e + 1] = frame.palette[e].g;
        palette[3 * e + 2] = frame.palette[e].b;
    }
    return {fnv1a(frame.pixels, std::size_t(frame.width) * frame.height),
            fnv1a(palette, sizeof palette)};
}

std::string line(std::size_t number, const FrameHashes& f) {
    char text[64];
    std::snprintf(text, sizeof text, "%05zu %016llx %016llx", number,
                  static_cast<unsigned long long>(f.pixels),
                  static_cast<unsigned long long>(f.palette));
    return text;
}

std::string file_line(std::size_t number, std::span<const std::uint8_t> bytes) {
    char text[64];
    std::snprintf(text, sizeof text, "%05zu %016llx %zu", number,
                  static_cast<unsigned long long>(fnv1a(bytes.data(), bytes.size())), bytes.size());
    return text;
}

Recording run_show(const std::filesystem::path& picture, std::optional<long> key_after,
                   const std::function<void(const pc::Frame&)>& look, double fps) {
    Recording recording;
    const std::filesystem::path source = std::filesystem::absolute(picture);
    ScratchDirectory scratch(source);

    intro::reset_globals();

    pc::Machine machine(std::make_unique<RecordingHost>(recording, look),
                        pc::MachineOptions{fps, key_after});
    pc::UseMachine use(machine);
    // Declared last and so destroyed first: if the show throws, standard output is restored before
    // the machine and the directory go.
    CapturedStdout out;
    intro::main();
    recording.output = out.take();
    recording.keys_left = machine.keys_waiting();
    // What the process end would release, and the frame buffer shutdown freed, for the tests
    // that follow.
    intro::reset_globals();
    return recording;
}

int print_record(
    int argc, char** argv, const char* name,
    const std::function<std::vector<std::string>(const std::filesystem::path&)>& record) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PICTURE\n", name);
        return 2;
    }
    const std::filesystem::path picture = argv[1];
    if (!std::filesystem::is_regular_file(picture)) {
        std::fprintf(stderr, "%s: no picture at '%s'\n", name, argv[1]);
        return 1;
    }
    try {
        // record() returns all its lines before the first is printed, so an exception in it leaves
        // standard output empty.
        for (const std::string& text : record(picture)) std::printf("%s\n", text.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
    // A failed write may surface only when the buffer is flushed, so the flush decides the exit
    // status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace show_recording
