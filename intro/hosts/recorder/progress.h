// The recorders' progress: one line on a terminal's stderr, redrawn in place.
#pragma once

#include "intro/pc/message.h"
#include "intro/pc/wall_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace hosts {

// One line on a terminal's stderr, redrawn in place: frames written of the show's, the speed
// against the show's own time, the time left. Nothing when stderr is not a terminal.
class Progress {
  public:
    // `show_length`: the presentations of the whole show, the bar's end (0: unknown, the
    // frames so far).
    explicit Progress(long show_length)
        : shown_on_terminal_(::isatty(STDERR_FILENO) == 1), show_length_(show_length) {}

    void start() { start_ = last_ = now(); }

    void update(long frames, long long ticks) {
        if (!shown_on_terminal_) return;
        const double t = now();
        if (t - last_ < 0.1) return;
        last_ = t;
        const double elapsed = t - start_;
        const long total = std::max(show_length_, frames);
        constexpr int bar_width = 24;
        const int filled = static_cast<int>(bar_width * frames / total);
        std::string bar(filled, '#');
        bar.resize(bar_width, '-');
        char speed[32] = "", left[32] = "";
        if (frames > 0 && elapsed > 0) {
            std::snprintf(speed, sizeof speed, "%.1fx real time", ticks / pc::refresh_hz / elapsed);
            const long seconds = std::lround((total - frames) * elapsed / frames);
            std::snprintf(left, sizeof left, "%ld:%02ld left", seconds / 60, seconds % 60);
        }
        char counts[64] = "";
        std::snprintf(counts, sizeof counts, "%ld/%ld frames", frames, total);
        // One line, whatever the terminal's width: a line that wraps leaves its first part
        // behind each time. What does not fit goes, from the end; the bar first when narrow.
        const std::string name = pc::program_name;
        std::string line = name + ": [" + bar + "] " + counts + "  " + speed + "  " + left;
        const std::size_t width = terminal_columns();
        if (width > 0 && line.size() >= width) {
            line = name + ": " + counts + "  " + speed + "  " + left;
            line.resize(std::min(line.size(), width - 1));
        }
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }

    void clear() {
        if (!drawn_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }

  private:
    static double now() { return pc::wall_seconds(); }
    // The terminal's width in columns, 0 when it does not say.
    static std::size_t terminal_columns() {
        winsize ws{};
        if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
        return ws.ws_col;
    }
    bool shown_on_terminal_;
    long show_length_;
    bool drawn_ = false;
    double start_ = now(), last_ = start_;
};

} // namespace hosts
