// The terminal host: the show in the terminal's alternate screen, drawn in cells (cells.h) on
// the wall clock, with raw keys; the terminal is given back as it was on every way out.
#include "intro/hosts/terminal/terminal.h"
#include "intro/hosts/common/frame_copy.h"
#include "intro/hosts/terminal/cells.h"
#include "intro/pc/host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace hosts {
namespace {

using pc::wall_seconds;

// How frames reach the terminal without slowing the show:
//  - Every frame's bytes are one write to a non-blocking descriptor of the terminal. A frame
//    that comes while the last one is still being taken is dropped, so a slow line (ssh) shows
//    fewer frames but the show keeps to its time; the rest goes out while the machine waits.
//  - A frame that took more than half a frame period to paint is followed by as long a rest
//    in which frames are dropped, so a costly drawing cannot slow the clock either.
//  - Only changed cells are written (cells.h), inside the terminal's synchronized update when
//    it answers that it has one.

constexpr const char* enter_alternate_screen = "\x1b[?1049h";
// Clearing first puts a console without an alternate screen back to an empty one.
constexpr const char* leave_alternate_screen = "\x1b[H\x1b[2J\x1b[?1049l";
constexpr const char* ask_synchronized_update = "\x1b[?2026$p";
constexpr char cancel_sequence = '\x18'; // ends an escape sequence cut short
constexpr double longest_goodbye = 0.5;  // seconds to wait for the terminal to take the rest

volatile std::sig_atomic_t resized = 0;
extern "C" void note_resize(int /*signal*/) {
    resized = 1;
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
// at once. The terminal's reports (its answer about synchronized updates) are not keys.
class KeyReader {
  public:
    struct Result {
        int keys = 0;
        int mutes = 0; // M, with music
        bool interrupt = false;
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
            if (c == 0x03) {
                r.interrupt = true;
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

class Terminal final : public pc::Host {
  public:
    Terminal(int fd, bool own_fd, int restore_flags, const termios& saved,
             std::unique_ptr<cells::Painter> painter, double fps, bool ask_sync, bool mute_key)
        : fd_(fd), own_fd_(own_fd), restore_flags_(restore_flags), saved_(saved),
          painter_(std::move(painter)), period_(fps > 0 ? 1.0 / fps : 0.0), ask_sync_(ask_sync) {
        keys_.set_mute_key(mute_key);
    }

    ~Terminal() override {
        leave();
        if (restore_flags_ >= 0) fcntl(fd_, F_SETFL, restore_flags_);
        if (own_fd_) close(fd_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    pc::Status display_on() override {
        if (on_) return {};
        termios raw = saved_;
        raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
        raw.c_oflag &= ~tcflag_t(OPOST);
        raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(fd_, TCSANOW, &raw) != 0)
            return pc::failed(std::string("cannot set the terminal's modes: ") +
                              std::strerror(errno));
        on_ = true;
        struct sigaction action {};
        action.sa_handler = note_resize;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &action, &old_winch_);
        resized = 0;
        pending_ = enter_alternate_screen + painter_->begin();
        if (ask_sync_) pending_ += ask_synchronized_update;
        painter_->resize(terminal_size(fd_));
        return flush();
    }

    pc::Status display_off(bool /*cut_short*/) override {
        leave();
        return {};
    }

    pc::Status show(const pc::Frame& frame) override {
        if (!on_ || broken_) return {};
        if (pc::Status s = flush(); !s.ok()) return s;
        keep(frame);
        if (!pending_.empty() || wall_seconds() < rest_until_) return {}; // dropped
        stale_ = false;
        return paint(frame);
    }

    pc::Input poll() override {
        pc::Input input;
        if (!on_) return input;
        if (resized != 0) {
            resized = 0;
            painter_->resize(terminal_size(fd_));
            rest_until_ = 0;
            stale_ = kept_; // repainted at once, not at the next frame
        }
        char buffer[256];
        bool heard = false;
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                heard = true;
                KeyReader::Result r = keys_.feed(std::string_view(buffer, std::size_t(n)));
                input.keys += r.keys;
                input.mutes += r.mutes;
                input.quit = input.quit || r.interrupt;
                if (r.synchronized >= 0) painter_->set_synchronized(r.synchronized == 1);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EIO) input.quit = true; // the terminal has gone
            break;
        }
        if (!heard) input.keys += keys_.flush(); // an Escape with nothing after it
        return input;
    }

    bool real_time() const override { return true; }

    void idle(double seconds) override {
        const double until = wall_seconds() + seconds;
        for (;;) {
            if (on_ && !broken_) {
                (void)flush();
                // The last frame dropped is shown as soon as the terminal can take it, so
                // the screen is never left behind the show (the white flash always comes).
                if (stale_ && pending_.empty() && wall_seconds() >= rest_until_) {
                    stale_ = false;
                    (void)paint(later_.frame());
                }
            }
            const double left = until - wall_seconds();
            if (left <= 0) return;
            const bool writing = on_ && !broken_ && !pending_.empty();
            const double rest = stale_ && !writing ? rest_until_ - wall_seconds() : left;
            wait_for(fd_, writing, std::clamp(rest, 0.0, left));
        }
    }

  private:
    // The latest frame, kept to be painted later: when it is dropped, or after a resize.
    void keep(const pc::Frame& frame) {
        later_.take(frame);
        kept_ = true;
        stale_ = true;
    }

    pc::Status paint(const pc::Frame& frame) {
        const double start = wall_seconds();
        painter_->paint(frame, pending_);
        const double end = wall_seconds();
        if (end - start > period_ / 2) rest_until_ = end + (end - start);
        return flush();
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

    // Writes the rest, waiting at most until `deadline`; false when the terminal did not take
    // it all.
    bool flush_until(double deadline) {
        for (;;) {
            if (!flush().ok()) return false;
            if (pending_.empty()) return true;
            const double left = deadline - wall_seconds();
            if (left <= 0) return false;
            wait_for(fd_, true, left);
        }
    }

    // Back to the terminal as it was: the frame under way finished (or cut off), attributes,
    // cursor and wrap back, the main screen, the modes. Safe to call again.
    void leave() {
        if (!on_) return;
        on_ = false;
        const double deadline = wall_seconds() + longest_goodbye;
        std::string goodbye = painter_->end() + leave_alternate_screen;
        if (!flush_until(deadline)) {
            pending_.clear();
            written_ = 0;
            goodbye.insert(goodbye.begin(), cancel_sequence);
        }
        pending_ = std::move(goodbye);
        flush_until(deadline);
        pending_.clear();
        written_ = 0;
        // What the keyboard sent for the show (and any late answer of the terminal) is not
        // left for the shell.
        tcflush(fd_, TCIFLUSH);
        tcsetattr(fd_, TCSANOW, &saved_);
        sigaction(SIGWINCH, &old_winch_, nullptr);
    }

    int fd_;
    bool own_fd_;
    int restore_flags_; // the descriptor's flags to put back, -1 when it is our own
    termios saved_;
    std::unique_ptr<cells::Painter> painter_;
    double period_;
    bool ask_sync_;
    bool on_ = false;
    bool broken_ = false;
    std::string pending_;
    std::size_t written_ = 0;
    double rest_until_ = 0;
    bool stale_ = false; // the terminal does not show later_ yet
    FrameCopy later_;    // a frame that could not be painted when it came
    bool kept_ = false;
    KeyReader keys_;
    struct sigaction old_winch_ {};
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
                                      machine.fps, ask_sync, settings.mute_key);
    return {};
}

extern "C" const HostModule<TerminalSettings> velmoran_host_terminal{INTRO_VERSION, open_terminal};

} // namespace hosts
