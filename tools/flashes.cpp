// Measures the show's flashing, played exactly and played gentle (--gentle): how often a
// quarter of the screen changes its mean relative luminance by 0.1 or more from one
// presentation to the next (and at a 60 Hz screen's refreshes), and, against the general and
// red flash thresholds of WCAG 2.3.1, how many flashes each second holds and over what area, the
// screen taken at every refresh of the VGA's 70.086 Hz.
// Usage: flashes (or --help), run where intro.pcx is.
#include "intro/driver/intro.h"
#include "intro/driver/positions.h"
#include "intro/geometry/geometry.h"
#include "intro/pc/gentle.h"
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
    "Plays the show headless twice, exactly and gentle (--gentle), as a window shows it at\n"
    "the VGA's 70.086 Hz. Counts the steps where the mean relative luminance of a quarter\n"
    "of the screen (160x100) or of the whole changes by 0.1 or more: between presentations,\n"
    "between the refreshes of a 60 Hz screen, and within three presentations. Then counts\n"
    "the flashes as WCAG 2.3.1 defines them: changes of relative luminance of 0.1 or more with\n"
    "the darker side below 0.8, and changes of (R-G-B)x320 of more than 20 to or from a\n"
    "saturated red. A flash is two opposing changes; more than three in any one second fail\n"
    "when more than a quarter of a 10-degree field flashes (341x256 of 1024x768: 107x67 of\n"
    "the 320x200 screen seen at 4:3, 1776 pixels). Prints, for each second, the worst one\n"
    "second starting in it, then the worst of the show. Run it where intro.pcx is.\n"};

// One presentation as shown: its quarters' means and when it was presented.
struct Shown {
    pc::Quarters quarters;
    double time;
};

// Hands the counter the screen at every refresh: a frame stays until the next replaces it.
class Screens final : public pc::Host {
  public:
    Screens(tools::FlashCounter& counter, std::vector<Shown>& shown)
        : counter_(counter), presented_(shown), screen_(pc::screen_width * pc::screen_height) {}

    pc::Status show(const pc::Frame& frame) override {
        presented_.push_back({pc::quarter_luminance(frame.pixels, frame.palette), frame.time});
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
    std::vector<Shown>& presented_;
    std::vector<pc::Rgb> screen_;
    long long refresh_ = 0;
    bool shown_ = false;
};

void play(tools::FlashCounter& counter, std::vector<Shown>& shown, bool gentle) {
    auto host = std::make_unique<Screens>(counter, shown);
    Screens& screens = *host;
    intro::reset_globals();
    pc::MachineOptions options;
    options.gentle = gentle;
    pc::Machine machine(std::move(host), options);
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

// Steps of 0.1 or more between screens, and the largest step.
struct Steps {
    int count = 0;
    int regions = 0; // of the four quarters and the whole, those that changed so much
    double largest = 0;
    long at = 0;               // the later presentation of the largest, from 1
    std::vector<long> counted; // the later presentation of each step counted
    void add(const pc::Quarters& a, const pc::Quarters& b, long later) {
        const double change = pc::luminance_change(a, b);
        if (change >= pc::gentle_limit) {
            ++count;
            counted.push_back(later);
            double whole = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                regions += std::abs(a[k] - b[k]) >= pc::gentle_limit;
                whole += (b[k] - a[k]) / 4;
            }
            regions += std::abs(whole) >= pc::gentle_limit;
        }
        if (change > largest) largest = change, at = later;
    }
};

void print_steps(const char* between, const Steps& s) {
    std::printf("  %-41s %d of 0.1 or more (%d changes of a quarter or the whole), the largest "
                "%.3f (at %ld)\n",
                between, s.count, s.regions, s.largest, s.at);
}

// The steps of the quarters' means, as a 70 Hz screen, a 60 Hz one, and any door that shows
// at least every third presentation see them. The screen is black before the first.
void print_quarters(const std::vector<Shown>& shown) {
    const pc::Quarters black{};
    Steps next, sixty, reach, message;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        next.add(i == 0 ? black : shown[i - 1].quarters, shown[i].quarters, long(i + 1));
        const auto at = intro::scene_frame_of(long(i + 1));
        if (i > 0 && at && at->scene <= 4 && intro::scene_frame_of(long(i)))
            message.add(shown[i - 1].quarters, shown[i].quarters, long(i + 1));
        for (std::size_t k = 2; k <= std::size_t(pc::gentle_reach); ++k)
            if (i >= k - 1)
                reach.add(i == k - 1 ? black : shown[i - k].quarters, shown[i].quarters,
                          long(i + 1));
    }
    // At 60 Hz a refresh shows the newest presentation by its time.
    const pc::Quarters* before = &black;
    std::size_t i = 0;
    for (long r = 0;; ++r) {
        const double t = double(r) / 60.0;
        while (i < shown.size() && shown[i].time <= t) ++i;
        if (i > 0) {
            sixty.add(*before, shown[i - 1].quarters, long(i));
            before = &shown[i - 1].quarters;
        }
        if (i == shown.size()) break;
    }
    std::printf("mean relative luminance of a quarter of the screen (or the whole), the steps:\n");
    print_steps("between presentations:", next);
    if (!next.counted.empty()) {
        std::printf("    at presentations");
        for (const long n : next.counted) std::printf(" %ld", n);
        std::printf("\n");
    }
    print_steps("while the message flickers (scenes 1-4):", message);
    print_steps("between a 60 Hz screen's refreshes:", sixty);
    print_steps("two or three presentations apart:", reach);
}

void print_way(const char* name, bool gentle) {
    const tools::FlashField field =
        tools::field_at_4_3(pc::screen_width, pc::screen_height, pc::refresh_hz);
    tools::FlashCounter counter(field);
    std::vector<Shown> shown;
    play(counter, shown, gentle);
    std::printf("== %s: %zu presentations\n", name, shown.size());
    print_quarters(shown);
    const tools::FlashReport report = counter.report();
    const long starts = static_cast<long>(report.general.size());
    std::printf("WCAG 2.3.1: %ld refreshes (%.2f s); a field is %dx%d pixels, more than %ld "
                "flashing fail\n",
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
}

int run(int argc, char** argv) {
    const auto args = tools::tool_operands(argc, argv, usage);
    if (const int* status = std::get_if<int>(&args)) return *status;
    if (!std::filesystem::is_regular_file("intro.pcx")) {
        pc::report("no intro.pcx here; run it at the top of the tree", usage.name);
        return 1;
    }
    print_way("the exact show", false);
    std::printf("\n");
    print_way("gentle (--gentle)", true);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::run_tool("flashes", run, argc, argv);
}
