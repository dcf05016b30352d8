// Measures the show's flashing against the general and red flash thresholds of WCAG 2.3.1:
// runs the show headless, exactly as it plays, takes the screen at every refresh of the VGA's
// 70.086 Hz and says, for each second of the show, how many flashes it holds and over what area.
// Usage: flashes (or --help), run where intro.pcx is.
#include "intro/driver/intro.h"
#include "intro/geometry/geometry.h"
#include "intro/pc/machine.h"
#include "intro/pc/message.h"
#include "intro/video/video.h"
#include "tools/flash_count.h"
#include "tools/tool_args.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr tools::ToolUsage usage{
    "flashes", "",
    "Plays the show headless, as a window shows it at the VGA's 70.086 Hz, and counts its\n"
    "flashes as WCAG 2.3.1 defines them: changes of relative luminance of 0.1 or more with\n"
    "the darker side below 0.8, and changes of (R-G-B)x320 of more than 20 to or from a\n"
    "saturated red. A flash is two opposing changes; more than three in any one second fail\n"
    "when more than a quarter of a 10-degree field flashes (341x256 of 1024x768: 107x67 of\n"
    "the 320x200 screen seen at 4:3, 1776 pixels). Prints, for each second, the worst one\n"
    "second starting in it, then the worst of the show. Run it where intro.pcx is.\n"};

// Hands the counter the screen at every refresh: a frame stays until the next replaces it.
class Screens final : public pc::Host {
  public:
    explicit Screens(tools::FlashCounter& counter)
        : counter_(counter), screen_(pc::screen_width * pc::screen_height) {}

    pc::Status show(const pc::Frame& frame) override {
        if (shown_) {
            // Refreshes before this frame's showed the one before; one drawn within the
            // same refresh as the one before replaces it unseen.
            for (long r = refresh_; r < frame.refresh; ++r) counter_.add(screen_.data());
        }
        for (std::size_t i = 0; i < screen_.size(); ++i)
            screen_[i] = frame.palette[frame.pixels[i]];
        refresh_ = frame.refresh;
        shown_ = true;
        return {};
    }
    bool real_time() const override { return false; }
    void finish() {
        if (shown_) counter_.add(screen_.data());
    }

  private:
    tools::FlashCounter& counter_;
    std::vector<pc::Rgb> screen_;
    long long refresh_ = 0;
    bool shown_ = false;
};

void play(tools::FlashCounter& counter) {
    auto host = std::make_unique<Screens>(counter);
    Screens& screens = *host;
    intro::reset_globals();
    pc::Machine machine(std::move(host), {pc::refresh_hz, {}});
    const pc::UseMachine use(machine);
    // What intro::main() draws: the closing text goes to a text screen, which does not flash.
    intro::build_tables();
    intro::cleer();
    intro::setmode(0x13);
    intro::timeline();
    intro::white_flash();
    screens.finish();
}

const tools::FlashSecond& worst_of(const std::vector<tools::FlashSecond>& seconds, long from,
                                   long to) {
    return *std::max_element(seconds.begin() + from, seconds.begin() + to,
                             [](const auto& a, const auto& b) {
                                 if (a.changes != b.changes) return a.changes < b.changes;
                                 return a.field_area < b.field_area;
                             });
}

void print(const char* kind, const tools::FlashSecond& s, const tools::FlashField& field) {
    if (s.changes == 0) {
        std::printf("  %-7s  pass: no field has more than %ld pixels change together\n", kind,
                    field.area_limit);
        return;
    }
    std::printf("  %-7s  %s: %d flash%s (%d changes) in the second from %.2f s, up to %ld "
                "pixels at once in the field at %d,%d (%ld of the screen)\n",
                kind, s.fails() ? "FAIL" : "pass", s.flashes(), s.flashes() == 1 ? "" : "es",
                s.changes, static_cast<double>(s.first) / pc::refresh_hz, s.field_area, s.field_x,
                s.field_y, s.area);
}

int run(int argc, char** argv) {
    const auto args = tools::tool_operands(argc, argv, usage);
    if (const int* status = std::get_if<int>(&args)) return *status;
    if (!std::filesystem::is_regular_file("intro.pcx")) {
        pc::report("no intro.pcx here; run it at the top of the tree", usage.name);
        return 1;
    }
    const tools::FlashField field =
        tools::field_at_4_3(pc::screen_width, pc::screen_height, pc::refresh_hz);
    tools::FlashCounter counter(field);
    play(counter);
    const tools::FlashReport report = counter.report();
    const long starts = static_cast<long>(report.general.size());
    std::printf("%ld refreshes (%.2f s); a field is %dx%d pixels, more than %ld flashing fail\n",
                counter.screens(), static_cast<double>(counter.screens()) / pc::refresh_hz,
                field.field_width, field.field_height, field.area_limit);
    for (int second = 0;; ++second) {
        const long from = static_cast<long>(second * pc::refresh_hz + 0.999999);
        const long to =
            std::min(starts, static_cast<long>((second + 1) * pc::refresh_hz + 0.999999));
        if (from >= starts) break;
        std::printf("second %d (%d to %d s):\n", second + 1, second, second + 1);
        print("general", worst_of(report.general, from, to), field);
        print("red", worst_of(report.red, from, to), field);
    }
    std::printf("worst second of the show:\n");
    print("general", worst_of(report.general, 0, starts), field);
    print("red", worst_of(report.red, 0, starts), field);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::run_tool("flashes", run, argc, argv);
}
