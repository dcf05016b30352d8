// The terminal host: the show in the terminal's alternate screen, drawn in cells (cells.h) on
// the wall clock, with raw keys; the terminal is given back as it was on every way out.
#include "intro/hosts/terminal/terminal.h"
#include "intro/hosts/common/frame_copy.h"
#include "intro/hosts/terminal/cells.h"
#include "intro/pc/host.h"
#include "intro/pc/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace hosts {
namespace {

using pc::wall_seconds;

// How frames reach the terminal without slowing the show:
//  - Frames are painted on a thread of their own (Painting): the show hands each one over and
//    goes on at once. The thread paints the newest frame it has; one handed over while it
//    paints replaces the one waiting, which is dropped. A costly drawing (sextants, pixel
//    graphics, a large terminal) shows fewer frames, and the show keeps its time.
//  - A frame that took more than half a frame period to paint is followed by as long a rest,
//    so that painting leaves the show at least half of a CPU they share.
//  - A frame's bytes are one write to a non-blocking descriptor of the terminal, and the next
//    painted frame waits until the terminal has taken them all: a slow line (ssh) shows fewer
//    frames too, and the rest goes out while the machine waits.
//  - Only changed cells are written (cells.h), inside the terminal's synchronized update when
//    it answers that it has one.
// When the show is over, what the terminal has not been sent yet is thrown away (tcflush), so
// that the closing text does not wait behind frames nobody will see.
// The terminal is given back as it was found when the show ends, when the process is stopped
// (SIGTSTP; taken again on SIGCONT) and before a second signal ends the process at once.

constexpr const char* enter_alternate_screen = "\x1b[?1049h";
// Clearing first puts a console without an alternate screen back to an empty one.
constexpr const char* leave_alternate_screen = "\x1b[H\x1b[2J\x1b[?1049l";
constexpr const char* ask_synchronized_update = "\x1b[?2026$p";
constexpr const char* end_synchronized_update = "\x1b[?2026l";
constexpr char cancel_sequence = '\x18'; // ends an escape sequence cut short
constexpr double longest_goodbye = 0.5;  // seconds to wait for the terminal to take the rest
constexpr char ctrl_c = '\x03';
constexpr char ctrl_z = '\x1a';

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t stop_asked = 0;
volatile std::sig_atomic_t continued = 0;
extern "C" void note_resize(int /*signal*/) {
    resized = 1;
}
extern "C" void note_stop(int /*signal*/) {
    stop_asked = 1;
}
extern "C" void note_continue(int /*signal*/) {
    continued = 1;
}

// The terminal as it was found, for a signal that ends the process at once: set while the show
// has the terminal, read in the signal handler. While the show has the screen, what is written
// to stderr, where stderr is this terminal, is held in memory (a message of the music's, a
// library's): on the alternate screen it would be lost with it. It is written on the main
// screen once the terminal is given back.
struct Found {
    int fd = -1;
    termios modes{};
    std::array<char, 128> goodbye{};
    std::size_t goodbye_size = 0;
    int held_messages = -1; // stderr meanwhile
    int stderr_fd = -1;     // stderr itself, kept
};
Found found;
volatile std::sig_atomic_t holding = 0;

// Stderr into memory, when it is the terminal `fd`.
void hold_messages(int fd) {
    struct stat err{};
    struct stat terminal{};
    if (found.held_messages >= 0 || isatty(STDERR_FILENO) == 0 || fstat(STDERR_FILENO, &err) != 0 ||
        fstat(fd, &terminal) != 0 || err.st_rdev != terminal.st_rdev)
        return;
    const int held = memfd_create("velmoran-messages", MFD_CLOEXEC);
    if (held < 0) return;
    const int kept = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (kept < 0 || dup2(held, STDERR_FILENO) < 0) {
        if (kept >= 0) close(kept);
        close(held);
        return;
    }
    found.stderr_fd = kept;
    found.held_messages = held;
}

// Stderr back, and what was held written to it. Async-signal-safe.
extern "C" void release_messages() {
    const int held = found.held_messages;
    if (held < 0) return;
    found.held_messages = -1;
    dup2(found.stderr_fd, STDERR_FILENO);
    close(found.stderr_fd);
    found.stderr_fd = -1;
    char buffer[4096];
    off_t at = 0;
    for (ssize_t n; (n = pread(held, buffer, sizeof buffer, at)) > 0; at += n)
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(STDERR_FILENO, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += w;
        }
    close(held);
}

extern "C" void give_terminal_back() {
    if (holding == 0) return;
    holding = 0;
    tcflush(found.fd, TCOFLUSH);
    (void)!write(found.fd, found.goodbye.data(), found.goodbye_size);
    tcsetattr(found.fd, TCSANOW, &found.modes);
    release_messages();
}

// Sleeps until the terminal can take more output (when `writing`), or the time is up.
void wait_for(int fd, bool writing, double seconds) {
    if (seconds <= 0) return;
    timespec span{};
    span.tv_sec = static_cast<time_t>(seconds);
    span.tv_nsec = static_cast<long>((seconds - static_cast<double>(span.tv_sec)) * 1e9);
    pollfd out{fd, POLLOUT, 0};
    while (ppoll(writing ? &out : nullptr, writing ? 1 : 0, &span, nullptr) < 0 && errno == EINTR) {
    }
}

cells::Size terminal_size(int fd) {
    winsize ws{};
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0) return {};
    return {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

// Turns what the keyboard sends into keystrokes: one for each character, escape sequence
// (an arrow, a function key) or Alt combination. Ctrl-C is not a key but a request to stop
// at once, and Ctrl-Z one to stop the process for a while, as they are in a terminal's usual
// modes. The terminal's reports (its answer about synchronized updates) are not keys.
class KeyReader {
  public:
    struct Result {
        int keys = 0;
        int mutes = 0; // M, with music
        bool interrupt = false;
        bool suspend = false;
        int synchronized = -1; // the terminal's answer: 1 has it, 0 has not, -1 no answer
    };

    // With music, M mutes it and is not a key.
    void set_mute_key(bool on) { mute_key_ = on; }

    Result feed(std::string_view bytes) {
        carry_.append(bytes);
        Result r;
        std::size_t i = 0;
        while (i < carry_.size()) {
            const auto c = static_cast<unsigned char>(carry_[i]);
            if (c == ctrl_c || c == ctrl_z) {
                (c == ctrl_c ? r.interrupt : r.suspend) = true;
                ++i;
            } else if (c == 0x1b) {
                std::size_t n = escape_length(i);
                if (n == 0) break; // incomplete: wait for the rest
                if (!is_report(i, n, r)) ++r.keys;
                i += n;
            } else if (mute_key_ && (c == 'm' || c == 'M')) {
                ++r.mutes;
                ++i;
            } else {
                if (c < 0x80 || c >= 0xC0) ++r.keys; // UTF-8 continuation bytes are not keys
                ++i;
            }
        }
        carry_.erase(0, i);
        if (carry_.size() > 64) carry_.clear(); // never a sequence: let it go
        return r;
    }

    // A lone Escape is only known to be one when nothing follows it soon.
    int flush() {
        int keys = carry_.empty() ? 0 : 1;
        carry_.clear();
        return keys;
    }

  private:
    // The length of the escape sequence at i, 0 when it has not all arrived.
    std::size_t escape_length(std::size_t i) const {
        if (i + 1 >= carry_.size()) return 0;
        const char kind = carry_[i + 1];
        if (kind == '[') { // CSI: parameters and intermediates, then a final byte
            for (std::size_t j = i + 2; j < carry_.size(); ++j) {
                const auto c = static_cast<unsigned char>(carry_[j]);
                if (c >= 0x40 && c <= 0x7E) return j - i + 1;
                if (c < 0x20 || c > 0x3F) return j - i; // broken: up to here
            }
            return 0;
        }
        if (kind == 'O') return i + 2 < carry_.size() ? 3 : 0; // SS3: F1-F4, keypad
        return 2;                                              // Alt with a key, or Esc Esc
    }

    // DECRPM, the answer to the question about mode 2026: ESC [ ? 2026 ; Ps $ y.
    bool is_report(std::size_t i, std::size_t n, Result& r) const {
        std::string_view seq(carry_.data() + i, n);
        if (!seq.starts_with("\x1b[?") || !seq.ends_with("$y")) return false;
        if (seq.starts_with("\x1b[?2026;")) {
            const char state = seq.size() > 8 ? seq[8] : '0';
            r.synchronized = (state == '1' || state == '2') ? 1 : 0;
        }
        return true;
    }

    std::string carry_;
    bool mute_key_ = false;
};

// Paints frames on a thread of its own. The show's thread hands frames over (offer) and takes
// the bytes of the last one painted (take) once the terminal has taken the ones before; the
// painter is the thread's alone.
class Painting {
  public:
    Painting(std::unique_ptr<cells::Painter> painter, double period)
        : painter_(std::move(painter)), period_(period) {
        // Signals are for the show's thread, which takes them between frames.
        sigset_t all{};
        sigset_t before{};
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before);
        thread_ = std::thread([this] { run(); });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    ~Painting() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        work_.notify_one();
        thread_.join();
    }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;

    // The newest frame, painted when the thread is free (and the last one is taken).
    void offer(const pc::Frame& frame) {
        {
            std::lock_guard lock(mutex_);
            waiting_.take(frame);
            fresh_ = true;
        }
        work_.notify_one();
    }

    // What the terminal shows is not what was painted (it was resized, or given back and taken
    // again): bytes painted before are thrown away, and at a size the next paint clears the
    // terminal and paints the newest frame whole (or the last one, when none came since).
    void restart(std::optional<cells::Size> size) {
        {
            std::lock_guard lock(mutex_);
            ++generation_;
            ready_.clear();
            has_ready_ = false;
            rest_until_ = 0;
            if (size) size_ = size;
        }
        work_.notify_one();
    }

    void set_synchronized(bool on) {
        std::lock_guard lock(mutex_);
        synchronized_ = on;
    }

    // Appends the bytes of the frame painted last, when there are some not yet taken.
    bool take(std::string& out) {
        {
            std::lock_guard lock(mutex_);
            if (!has_ready_) return false;
            out += ready_;
            has_ready_ = false;
        }
        work_.notify_one();
        return true;
    }

    // Waits until there are bytes to take, or the time is up.
    void wait(double seconds) {
        std::unique_lock lock(mutex_);
        done_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return has_ready_; });
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        std::string out;
        for (;;) {
            if (quit_) return;
            if (has_ready_ || !(fresh_ || (size_ && painted_))) {
                work_.wait(lock);
                continue;
            }
            if (const double rest = rest_until_ - wall_seconds(); rest > 0) {
                work_.wait_for(lock, std::chrono::duration<double>(rest));
                continue;
            }
            if (size_) painter_->resize(*size_);
            size_.reset();
            if (synchronized_) painter_->set_synchronized(*synchronized_);
            synchronized_.reset();
            if (fresh_) std::swap(waiting_, painting_);
            fresh_ = false;
            painted_ = true;
            const unsigned generation = generation_;
            lock.unlock();
            out.clear();
            const double start = wall_seconds();
            painter_->paint(painting_.frame(), out);
            const double end = wall_seconds();
            lock.lock();
            if (end - start > period_ / 2) rest_until_ = end + (end - start);
            if (generation != generation_ || out.empty()) continue; // stale, or nothing changed
            ready_.swap(out);
            has_ready_ = true;
            done_.notify_one();
        }
    }

    std::unique_ptr<cells::Painter> painter_;
    double period_;
    std::mutex mutex_;
    std::condition_variable work_; // for the thread: something to paint, or to stop
    std::condition_variable done_; // for the show: bytes to take
    FrameCopy waiting_;            // the newest frame handed over
    FrameCopy painting_;           // the one being painted, or painted last
    bool fresh_ = false;           // waiting_ is newer than painting_
    bool painted_ = false;         // painting_ holds a frame
    std::optional<cells::Size> size_;
    std::optional<bool> synchronized_;
    std::string ready_;
    bool has_ready_ = false;
    unsigned generation_ = 0; // counts restarts: a paint begun before one is stale
    double rest_until_ = 0;
    bool quit_ = false;
    std::thread thread_; // last, started once the rest is there
};

class Terminal final : public pc::Host {
  public:
    Terminal(int fd, bool own_fd, int restore_flags, const termios& saved,
             std::unique_ptr<cells::Painter> painter, double fps, bool ask_sync)
        : fd_(fd), own_fd_(own_fd), restore_flags_(restore_flags), saved_(saved),
          begin_(painter->begin()), end_(painter->end()), ask_sync_(ask_sync),
          painting_(std::move(painter), fps > 0 ? 1.0 / fps : 0.0) {}

    ~Terminal() override {
        leave();
        if (restore_flags_ >= 0) fcntl(fd_, F_SETFL, restore_flags_);
        if (own_fd_) close(fd_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    pc::Status display_on() override {
        if (on_) return {};
        if (pc::Status s = take_over(); !s.ok()) return s;
        return flush();
    }

    pc::Status display_off(bool /*cut_short*/) override {
        leave();
        return {};
    }

    // Music played along: M mutes it, and is no key of the PC.
    void set_follower(pc::Follower* music) override { keys_.set_mute_key(music != nullptr); }

    pc::Status show(const pc::Frame& frame) override {
        if (!on_ || broken_) return {};
        painting_.offer(frame);
        return send();
    }

    pc::Input poll() override {
        pc::Input input;
        if (stop_asked != 0) {
            stop_asked = 0;
            suspend(false);
        }
        if (!on_) return input;
        if (continued != 0) {
            // Stopped by another hand (SIGSTOP): the shell may have set its own modes meanwhile.
            continued = 0;
            if (tcsetattr(fd_, TCSANOW, &raw_) == 0) painting_.restart(terminal_size(fd_));
        }
        if (resized != 0) {
            resized = 0;
            painting_.restart(terminal_size(fd_));
        }
        char buffer[256];
        bool heard = false;
        bool ctrl_z = false;
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                heard = true;
                KeyReader::Result r = keys_.feed(std::string_view(buffer, std::size_t(n)));
                input.keys += r.keys;
                input.mutes += r.mutes;
                if (r.interrupt) input.signal = SIGINT; // as kill -INT: the same way out
                if (r.suspend) ctrl_z = true;
                if (r.synchronized >= 0) {
                    synchronized_ = r.synchronized == 1;
                    painting_.set_synchronized(synchronized_);
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EIO) hung_up_ = true; // the terminal has gone
            break;
        }
        if (hung_up_) input.signal = SIGHUP;     // as the hang-up's own signal would
        if (!heard) input.keys += keys_.flush(); // an Escape with nothing after it
        if (ctrl_z) suspend(true);
        return input;
    }

    bool real_time() const override { return true; }

    void idle(double seconds) override {
        const double until = wall_seconds() + seconds;
        for (;;) {
            const bool drawing = on_ && !broken_;
            if (drawing) (void)send();
            const double left = until - wall_seconds();
            if (left <= 0) return;
            if (drawing && !pending_.empty())
                wait_for(fd_, true, left);
            else if (drawing)
                painting_.wait(left);
            else
                wait_for(fd_, false, left);
        }
    }

  private:
    // Raw modes, the alternate screen, the picture painted whole; the way back made ready for
    // a signal that ends the process at once.
    pc::Status take_over() {
        raw_ = saved_;
        raw_.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        raw_.c_oflag &= ~tcflag_t(OPOST);
        raw_.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw_.c_cflag |= CS8;
        raw_.c_cc[VMIN] = 0;
        raw_.c_cc[VTIME] = 0;
        if (tcsetattr(fd_, TCSANOW, &raw_) != 0)
            return pc::failed(std::string("cannot set the terminal's modes: ") +
                              std::strerror(errno));
        on_ = true;
        found.fd = fd_;
        found.modes = saved_;
        const std::string goodbye = this->goodbye();
        found.goodbye_size = std::min(goodbye.size(), found.goodbye.size());
        std::copy_n(goodbye.begin(), found.goodbye_size, found.goodbye.begin());
        hold_messages(fd_);
        holding = 1;
        pc::set_sudden_end(give_terminal_back);
        catch_signal(SIGWINCH, note_resize, old_winch_);
        catch_signal(SIGCONT, note_continue, old_cont_);
        // Where stopping is ignored (a shell without job control), it stays ignored.
        sigaction(SIGTSTP, nullptr, &old_tstp_);
        if (old_tstp_.sa_handler != SIG_IGN) catch_signal(SIGTSTP, note_stop, old_tstp_);
        resized = 0;
        continued = 0;
        pending_ = enter_alternate_screen + begin_;
        if (ask_sync_) pending_ += ask_synchronized_update;
        ask_sync_ = false;
        painting_.restart(terminal_size(fd_));
        return {};
    }

    static void catch_signal(int signal, void (*handler)(int), struct sigaction& old) {
        struct sigaction action{};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, &old);
    }

    // From the start of any sequence cut short back to the terminal's own state.
    std::string goodbye() const {
        std::string out(1, cancel_sequence);
        if (synchronized_) out += end_synchronized_update;
        return out + end_ + leave_alternate_screen;
    }

    // Stopped as asked, with the terminal as found; taken again when continued. Ctrl-Z stops
    // the `whole_group`, as the terminal's own would: a shell that runs the program as part of
    // a list (cd DIR && velmoran &) waits on it, and only once that shell stops too does the
    // shell above it take the terminal back. Its screen is given back first, while it still
    // may write to the terminal. A SIGTSTP from elsewhere stops the process alone.
    void suspend(bool whole_group) {
        const bool was_on = on_;
        leave();
        struct sigaction fatal{};
        struct sigaction ours{};
        fatal.sa_handler = SIG_DFL;
        sigemptyset(&fatal.sa_mask);
        sigaction(SIGTSTP, &fatal, &ours);
        if (whole_group)
            kill(0, SIGTSTP); // this process among them: returns once continued
        else
            std::raise(SIGTSTP); // returns once continued
        sigaction(SIGTSTP, &ours, nullptr);
        if (was_on && !take_over().ok()) broken_ = true; // the show goes on unseen
    }

    // Writes what the terminal will take now, and when the last frame's bytes are all taken,
    // the next one painted.
    pc::Status send() {
        if (pc::Status s = flush(); !s.ok()) return s;
        if (pending_.empty() && painting_.take(pending_)) return flush();
        return {};
    }

    // Writes what the terminal will take now.
    pc::Status flush() {
        while (written_ < pending_.size() && !broken_) {
            const ssize_t n = write(fd_, pending_.data() + written_, pending_.size() - written_);
            if (n > 0) {
                written_ += std::size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return {};
            } else if (n < 0 && errno == EIO) {
                broken_ = hung_up_ = true; // the terminal has gone: a hang-up, not a failure
            } else {
                broken_ = true;
                return pc::failed(std::string("cannot write to the terminal: ") +
                                  std::strerror(errno));
            }
        }
        pending_.clear();
        written_ = 0;
        return {};
    }

    // Writes the rest, waiting at most until `deadline`.
    void flush_until(double deadline) {
        for (;;) {
            if (!flush().ok() || pending_.empty()) return;
            const double left = deadline - wall_seconds();
            if (left <= 0) return;
            wait_for(fd_, true, left);
        }
    }

    // Back to the terminal as it was: what was not sent of the show thrown away, attributes,
    // cursor and wrap back, the main screen, the modes. Safe to call again.
    void leave() {
        if (!on_) return;
        on_ = false;
        holding = 0;
        pc::set_sudden_end(nullptr);
        painting_.restart(std::nullopt);
        pending_ = goodbye();
        written_ = 0;
        tcflush(fd_, TCOFLUSH);
        flush_until(wall_seconds() + longest_goodbye);
        pending_.clear();
        written_ = 0;
        // What the keyboard sent for the show (and any late answer of the terminal) is not
        // left for the shell.
        tcflush(fd_, TCIFLUSH);
        tcsetattr(fd_, TCSANOW, &saved_);
        release_messages();
        sigaction(SIGWINCH, &old_winch_, nullptr);
        sigaction(SIGCONT, &old_cont_, nullptr);
        if (old_tstp_.sa_handler != SIG_IGN) sigaction(SIGTSTP, &old_tstp_, nullptr);
    }

    int fd_;
    bool own_fd_;
    int restore_flags_; // the descriptor's flags to put back, -1 when it is our own
    termios saved_;
    termios raw_{};
    std::string begin_;
    std::string end_;
    bool ask_sync_;
    bool synchronized_ = false; // the terminal said it has synchronized updates
    bool on_ = false;
    bool broken_ = false;
    bool hung_up_ = false;
    std::string pending_;
    std::size_t written_ = 0;
    KeyReader keys_;
    struct sigaction old_winch_{};
    struct sigaction old_cont_{};
    struct sigaction old_tstp_{};
    Painting painting_; // last: its thread stops before the rest goes
};

} // namespace

pc::Status open_terminal(const TerminalSettings& settings, const pc::MachineOptions& machine,
                         std::unique_ptr<pc::Host>& host) {
    if (isatty(STDOUT_FILENO) == 0)
        return pc::failed("standard output is not a terminal, so there is no terminal to play in");
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0')
        return pc::failed(std::string("TERM is ") + (term == nullptr ? "unset" : "empty") +
                          ", so the kind of terminal is unknown");
    if (std::string_view(term) == "dumb")
        return pc::failed("the terminal (TERM=dumb) cannot move its cursor or show colours");

    // A descriptor of our own, so that making it non-blocking touches nobody else's; failing
    // that, standard output itself, with its flags put back afterwards.
    int fd = -1;
    bool own = false;
    int restore_flags = -1;
    if (const char* path = ttyname(STDOUT_FILENO); path != nullptr) {
        fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        own = fd >= 0;
    }
    if (fd < 0) {
        fd = STDOUT_FILENO;
        restore_flags = fcntl(fd, F_GETFL);
        if (restore_flags < 0 || fcntl(fd, F_SETFL, restore_flags | O_NONBLOCK) != 0)
            return pc::failed(std::string("cannot use the terminal: ") + std::strerror(errno));
    }
    auto give_back = [&] {
        if (restore_flags >= 0) fcntl(fd, F_SETFL, restore_flags);
        if (own) close(fd);
    };

    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        const std::string why = std::strerror(errno);
        give_back();
        return pc::failed("cannot read the terminal's modes: " + why);
    }
    const cells::Size size = terminal_size(fd);
    if (!cells::shows_anything(cells::fit(size))) {
        give_back();
        return pc::failed("the terminal is " + std::to_string(size.columns) + "x" +
                          std::to_string(size.rows) + " cells, too small to show the picture (" +
                          std::to_string(cells::least_columns) + "x" +
                          std::to_string(cells::least_rows) + " cells at 4:3 at least)");
    }
    auto painter = std::make_unique<cells::Painter>(environ, cells::drawing_named(settings.draw));
    // The console would print the question's last letter.
    const bool ask_sync = !std::string_view(term).starts_with("linux");
    host = std::make_unique<Terminal>(fd, own, restore_flags, saved, std::move(painter),
                                      machine.fps, ask_sync);
    return {};
}

extern "C" const HostModule<TerminalSettings> velmoran_host_terminal{INTRO_VERSION, open_terminal};

} // namespace hosts
