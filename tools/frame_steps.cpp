// Stops the show at one scene frame and writes the frame buffer after each of its steps, what
// each step changed, enlarged crops of a region, sheets of them all, the palette ramp and the
// legend of the differences; or, for several frames, what each presented. The pictures of
// docs/how-it-works.md are made with it.
// Usage: frame_steps [--crop X,Y,W,H] [--zoom N] FRAME DIR (or --help), run where intro.pcx is.
#include "intro/driver/scenes.h"
#include "intro/hosts/common/png_writer.h"
#include "intro/pc/message.h"
#include "tools/frame_capture.h"
#include "tools/step_pictures.h"
#include "tools/tool_args.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr tools::ToolUsage usage{
    "frame_steps", "FRAME DIR",
    "Runs the show headless to one scene frame and writes, into the new directory DIR, the\n"
    "frame buffer after each step of that frame, in order, as indexed PNGs with the DAC's\n"
    "palette and the screen's pixel aspect: 01-start.png (the buffer as the frame begins),\n"
    "then 02-NAME.png, 03-NAME.png, ... named after the scene's calls (NN-p.png is the\n"
    "presentation), each with NN-NAME-diff.png: which pixels the step changed, and by how\n"
    "much (difference.png is the legend). steps.png and diffs.png hold them all on one sheet\n"
    "each, palette.png is the palette ramp. A line a step on stdout counts the changes.\n"
    "\n"
    "FRAME is a presentation's number, 1 to 795 (as --frames names its files), or\n"
    "SCENE:FRAME, the frame's number within its scene (5:64). Several, with commas between\n"
    "(1:66,1:78,1:90), give what each of them presented instead: frame-NNNNN.png, numbered\n"
    "as --frames numbers its files, and frames.png, all of them on one sheet.\n"
    "  --crop X,Y,W,H  also each picture of that region of the screen enlarged:\n"
    "                  NN-NAME-crop.png and NN-NAME-diff-crop.png with their sheets crops.png\n"
    "                  and diff-crops.png; for several frames frame-NNNNN-crop.png and\n"
    "                  frame-crops.png\n"
    "  --zoom N        each pixel of a crop N x N pixels, 1 to 16 (default 4)\n"
    "Run it where intro.pcx is, at the top of the tree.\n",
    "[--crop X,Y,W,H] [--zoom N] "};

// The usage text and crop_named()'s message spell this size out, so they have to change with it.
constexpr int screen_width = 320, screen_height = 200;
// The usage text and the --zoom refusal in steps() both write 16 in words of their own; keep them
// in step.
constexpr int largest_zoom = 16;

// A refusal: one line on stderr, status 1, nothing written.
int refuse(const std::string& why) {
    pc::report(why, usage.name);
    return 1;
}

// The whole text has to be the number: "12x", " 12", "+12" and a value too large for long all give
// nothing. A minus sign is taken, so callers check the range themselves.
std::optional<long> whole_number(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return {};
    return value;
}

// The scene frame FRAME names, or the reason it names none.
std::variant<long, std::string> frame_named(const std::string& text) {
    // A valid presentation can still fall between two scenes. capture_frames() hands over scene
    // frames only, so such a number is turned into a reason here rather than giving a run that
    // captures nothing.
    auto named = intro::presentation_named(text);
    if (const long* number = std::get_if<long>(&named); number && !tools::scene_frame_of(*number))
        return "frame " + text + " is " + tools::between_scenes(*number) + ", no scene's frame";
    return named;
}

// Gives the region in screen pixels, or the text of the refusal. The numbers stay long until the
// bounds are checked, so the casts to int at the end cannot lose anything.
std::variant<tools::Region, std::string> crop_named(const std::string& text) {
    std::array<long, 4> v{};
    std::size_t at = 0;
    for (int n = 0; n < 4; ++n) {
        // The first three numbers end at a comma and the fourth takes all the rest. So "1,2,3"
        // fails for want of a comma, and "1,2,3,4,5" fails because "4,5" is no whole number.
        const std::size_t end = n < 3 ? text.find(',', at) : text.size();
        const auto value =
            end == std::string::npos ? std::nullopt : whole_number(text.substr(at, end - at));
        if (!value) return "--crop '" + text + "' is not X,Y,W,H (four whole numbers)";
        v[n] = *value;
        at = end + 1;
    }
    if (v[2] < 1 || v[3] < 1) return "--crop " + text + " is empty: give a width and height";
    // The sizes are tested before they are subtracted, and subtracting instead of adding X and W
    // keeps huge input from overflowing. With W = 20, X = 300 still fits (300 <= 320 - 20) and 301
    // does not.
    const bool inside = v[0] >= 0 && v[1] >= 0 && v[2] <= screen_width && v[3] <= screen_height &&
                        v[0] <= screen_width - v[2] && v[1] <= screen_height - v[3];
    if (!inside) return "--crop " + text + " reaches outside the 320x200 screen";
    return tools::Region{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                         static_cast<int>(v[3])};
}

// "darken(6)" as a file name's part: "darken-6".
std::string file_part(const std::string& step) {
    // Anything but lower-case letters, digits and underscores becomes a dash, a run of them a
    // single one, with none at either end. Different steps may give the same part; the number
    // write_steps() puts before it keeps the file names apart.
    std::string part;
    for (const char c : step) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (plain) {
            part += c;
        } else if (!part.empty() && part.back() != '-') {
            part += '-';
        }
    }
    while (!part.empty() && part.back() == '-') part.pop_back();
    return part;
}

// The files of one run, written into a hidden directory beside the target and moved into
// place when all are there; removed if the run fails. The first failure is kept, and nothing
// is written after it.
class NewDirectory {
  public:
    // For "docs/pics" the files gather in "docs/.pics.partial-PID", and a bare "pics" uses the
    // current directory. Being a sibling of the target lets place() move everything with one
    // rename. Nothing is created until open().
    explicit NewDirectory(const fs::path& target) : target_(target) {
        const fs::path parent = target.parent_path().empty() ? "." : target.parent_path();
        partial_ =
            parent / ("." + target.filename().string() + ".partial-" + std::to_string(::getpid()));
    }
    // Runs on every way out of steps(), an exception included. The error_code form makes a failed
    // removal go unreported instead of throwing during unwinding.
    ~NewDirectory() {
        std::error_code ignored;
        if (!placed_) fs::remove_all(partial_, ignored);
    }
    // A copy would remove the same partial directory a second time, possibly while the other is
    // still writing to it.
    NewDirectory(const NewDirectory&) = delete;
    NewDirectory& operator=(const NewDirectory&) = delete;

    // Must succeed before the first write(). Only the last level is created, so a missing parent
    // is an error. When the directory exists already, create_directory() returns false without
    // setting an error, hence the second wording.
    pc::Status open() {
        std::error_code error;
        if (!fs::create_directory(partial_, error))
            return pc::failed("cannot write '" + target_.string() +
                              "': " + (error ? error.message() : "a run is under way"));
        return {};
    }
    // Callers need not check each picture: after a failure the later calls do nothing, and place()
    // returns what went wrong.
    void write(const std::string& name, const tools::Image& image, const pc::Palette& palette) {
        if (!status_.ok()) return;
        pc::Frame frame;
        frame.width = image.width;
        frame.height = image.height;
        // The frame only borrows the pixels, so the image has to live until the PNG is written.
        frame.pixels = image.pixels.data();
        frame.palette = palette;
        status_ = hosts::write_indexed_png((partial_ / name).string(), frame);
    }
    // An empty directory of that name is replaced; anything else there is kept and refused.
    pc::Status place() {
        // A failed write stops the move, so the target never appears with pictures missing.
        if (!status_.ok()) return status_;
        std::error_code error;
        fs::rename(partial_, target_, error);
        if (error) return pc::failed("cannot write '" + target_.string() + "': " + error.message());
        // Set only after the rename has worked; until then the destructor still owns the clean-up.
        placed_ = true;
        return {};
    }

  private:
    fs::path target_, partial_;
    pc::Status status_;
    bool placed_ = false;
};

// Returns an empty string if the directory can be used. This early look spares a whole run of the
// show for a target that place() would refuse at the end.
std::string target_refusal(const fs::path& dir) {
    std::error_code error;
    // The link itself is looked at, not what it points to, so a symbolic link to a directory is
    // refused as no directory.
    const fs::file_status status = fs::symlink_status(dir, error);
    // Tested before the error, because a missing path may set the error code too, and here it is
    // the normal case.
    if (status.type() == fs::file_type::not_found) return {};
    if (error) return "cannot use '" + dir.string() + "': " + error.message();
    if (status.type() != fs::file_type::directory)
        return "'" + dir.string() + "' is there and is not a directory";
    if (!fs::is_empty(dir, error) || error)
        return "'" + dir.string() + "' is not empty; give a new directory";
    return {};
}

struct Request {
    std::vector<long> numbers; // ascending, at least one
    std::optional<tools::Region> crop;
    // Used only with a crop; --zoom alone is checked and then has no effect.
    int zoom = 4;
};

constexpr std::uint8_t white = 255, dim_red = 40;

// Two frames or three crops across keep a sheet within a screen's width.
tools::Image sheet(const std::vector<tools::Panel>& panels, bool differences) {
    // The first panel sets the count for the whole sheet, so there must be at least one. A
    // 320-wide picture gives 960 / 330 = 2 across, a 256-wide crop 960 / 266 = 3. A 1280-wide crop
    // gives 0, which is raised to 1 so that a sheet has a column.
    const int across = std::max(1, std::min(3, 960 / (panels.front().image.width + 10)));
    // Difference sheets are written with their own palette, so they need that palette's indices in
    // place of the show's.
    if (differences)
        return tools::sheet(panels, across, tools::difference_white, tools::difference_grey);
    return tools::sheet(panels, across, white, dim_red);
}

void print_change(const std::string& file, const tools::Image& before, const tools::Image& after) {
    const tools::Change c = tools::change_between(before, after);
    if (c.pixels == 0) {
        std::printf("%-26s no pixel changed\n", file.c_str());
        return;
    }
    std::printf("%-26s %5ld pixels changed: %5ld brighter (by up to %d), %5ld darker (by up "
                "to %d)\n",
                file.c_str(), c.pixels, c.brighter, c.most_up, c.darker, c.most_down);
}

// The index counts from 0 and the label from 1, matching the file names: the step at index 1 is
// labelled 2. Index 0 is the buffer before any call, so its own name is not used.
std::string step_label(std::size_t n, const std::string& name) {
    // Numbered from 1, as the lab numbers them.
    if (n == 0) return "1 start: as the last frame left it";
    return std::to_string(n + 1) + " " + (name == "p" ? "p: presented" : name);
}

// One frame: every step, its difference, their crops and sheets, and the two legends.
void write_steps(const tools::FrameSteps& frame, const Request& request, NewDirectory& out) {
    // Two palettes are in play: pictures of the buffer go with the frame's own, differences and
    // their legend with this one. The images hold only indices, so a mix-up would show wrong
    // colours without any error.
    const pc::Palette differences = tools::difference_palette();
    std::vector<tools::Panel> steps, diffs, crops, diff_crops;
    std::printf("frame %ld: scene %d, frame %d\n", frame.number, frame.at.scene, frame.at.frame);
    tools::Image before;
    for (std::size_t n = 0; n < frame.steps.size(); ++n) {
        const tools::Step& step = frame.steps[n];
        // The leading zero keeps up to 99 files in step order when sorted by name: index 8 gives
        // "09-", index 9 gives "10-".
        const std::string stem =
            (n + 1 < 10 ? "0" : "") + std::to_string(n + 1) + "-" + file_part(step.name);
        const std::string label = step_label(n, step.name);
        const tools::Image image = tools::screen_image(step.pixels);
        out.write(stem + ".png", image, frame.palette);
        steps.push_back({label, image});
        if (request.crop) {
            // Cropped first, then enlarged, since the region is in screen pixels: 80x50 at zoom 4
            // becomes 320x200.
            crops.push_back(
                {label, tools::enlarge(tools::crop(image, *request.crop), request.zoom)});
            out.write(stem + "-crop.png", crops.back().image, frame.palette);
        }
        if (n == 0) {
            std::printf("%-26s the buffer as the frame begins\n", (stem + ".png").c_str());
        } else if (step.name == "p") {
            std::printf("%-26s the buffer presented\n", (stem + ".png").c_str());
        } else {
            print_change(stem + ".png", before, image);
            // Compared with the step just before, not with the start, so each difference shows one
            // call's work alone.
            const tools::Image change = tools::difference(before, image);
            out.write(stem + "-diff.png", change, differences);
            diffs.push_back({label, change});
            if (request.crop) {
                diff_crops.push_back(
                    {label, tools::enlarge(tools::crop(change, *request.crop), request.zoom)});
                out.write(stem + "-diff-crop.png", diff_crops.back().image, differences);
            }
        }
        // Done for every step, the start included, so that the first call has something to be
        // compared with.
        before = image;
    }
    // Sheets wait until the loop is over because they need all the panels. The one of differences
    // needs a step besides the start and the presentation.
    out.write("steps.png", sheet(steps, false), frame.palette);
    out.write("diffs.png", sheet(diffs, true), differences);
    if (request.crop) {
        out.write("crops.png", sheet(crops, false), frame.palette);
        out.write("diff-crops.png", sheet(diff_crops, true), differences);
    }
    out.write("palette.png", tools::palette_ramp(), frame.palette);
    out.write("difference.png", tools::difference_legend(), differences);
}

// Several frames: what each presented, and its crop, with their sheets.
class PresentedFrames {
  public:
    // Both references are kept, so the request and the directory have to outlive this object;
    // steps() declares them before it.
    PresentedFrames(const Request& request, NewDirectory& out) : request_(request), out_(out) {}

    void add(const tools::FrameSteps& frame) {
        for (const tools::Step& step : frame.steps) {
            // Only the buffer as presented is wanted here; the steps leading up to it are passed
            // over.
            if (step.name != "p") continue;
            std::array<char, 32> name{};
            // Padded to five digits so that names sort in frame order: 78 becomes "frame-00078".
            std::snprintf(name.data(), name.size(), "frame-%05ld", frame.number);
            const std::string label = "scene " + std::to_string(frame.at.scene) + ", frame " +
                                      std::to_string(frame.at.frame);
            const tools::Image image = tools::screen_image(step.pixels);
            out_.write(std::string(name.data()) + ".png", image, frame.palette);
            frames_.push_back({label, image});
            if (request_.crop) {
                crops_.push_back(
                    {label, tools::enlarge(tools::crop(image, *request_.crop), request_.zoom)});
                out_.write(std::string(name.data()) + "-crop.png", crops_.back().image,
                           frame.palette);
            }
            std::printf("%s.png: scene %d, frame %d\n", name.data(), frame.at.scene,
                        frame.at.frame);
            // A sheet has one palette for all its panels, and finish() uses the one kept here,
            // that of the last frame added.
            palette_ = frame.palette;
        }
    }
    // Call once, after the last add() and before the directory is placed. It needs at least one
    // frame, as a sheet takes its width from the first panel.
    void finish() {
        out_.write("frames.png", sheet(frames_, false), palette_);
        if (request_.crop) out_.write("frame-crops.png", sheet(crops_, false), palette_);
    }

  private:
    const Request& request_;
    NewDirectory& out_;
    std::vector<tools::Panel> frames_, crops_;
    pc::Palette palette_{};
};

// Checks every argument, then intro.pcx, then the target, and only after that creates the partial
// directory and runs the show. A refusal up to that point leaves nothing on disk.
int steps(int argc, char** argv) {
    std::optional<std::string> crop_text, zoom_text;
    const std::array<tools::ToolOption, 2> options{
        {{"--crop", &crop_text}, {"--zoom", &zoom_text}}};
    const auto args = tools::tool_operands(argc, argv, usage, options);
    // An int here is an exit status: the arguments have been dealt with and there is nothing left
    // to run.
    if (const int* status = std::get_if<int>(&args)) return *status;
    const auto& operands = std::get<std::vector<std::string>>(args);
    const fs::path dir = operands[1];

    Request request;
    // The bound is <= so that the empty piece after a trailing comma is also examined, as in
    // "1:66,". For "5:64" the comma is taken to be at 4, the next start is 5, and the loop ends.
    for (std::size_t at = 0; at <= operands[0].size();) {
        std::size_t comma = operands[0].find(',', at);
        if (comma == std::string::npos) comma = operands[0].size();
        const auto frame = frame_named(operands[0].substr(at, comma - at));
        if (const auto* why = std::get_if<std::string>(&frame)) return refuse(*why);
        request.numbers.push_back(std::get<long>(frame));
        at = comma + 1;
    }
    // Sorting serves the binary search and makes back() the last frame to run to. Dropping
    // duplicates matters as well: "5:64,5:64" is then one frame and gets its steps written, not a
    // sheet of presentations.
    std::sort(request.numbers.begin(), request.numbers.end());
    request.numbers.erase(std::unique(request.numbers.begin(), request.numbers.end()),
                          request.numbers.end());
    if (crop_text) {
        const auto crop = crop_named(*crop_text);
        if (const auto* why = std::get_if<std::string>(&crop)) return refuse(*why);
        request.crop = std::get<tools::Region>(crop);
    }
    if (zoom_text) {
        const auto zoom = whole_number(*zoom_text);
        // The range is checked on the long, so the cast below always fits an int.
        if (!zoom || *zoom < 1 || *zoom > largest_zoom)
            return refuse("--zoom " + *zoom_text + " is not a whole number from 1 to 16");
        request.zoom = static_cast<int>(*zoom);
    }
    // The loader's own message for a missing file is the show's, without a line end.
    if (!fs::is_regular_file("intro.pcx"))
        return refuse("no intro.pcx here; run it at the top of the tree");
    if (const std::string why = target_refusal(dir); !why.empty()) return refuse(why);

    // Declared outside the capture so that it lives through the run; each return from here on
    // removes the partial directory unless place() has succeeded.
    NewDirectory out(dir);
    if (auto s = out.open(); !s.ok()) return refuse(s.error);
    const bool one = request.numbers.size() == 1;
    PresentedFrames presented(request, out);
    tools::capture_frames(
        [&](long number) {
            // Asked about frame numbers as the show runs, so frames nobody named are not handed
            // over.
            return std::binary_search(request.numbers.begin(), request.numbers.end(), number);
        },
        request.numbers.back(),
        [&](const tools::FrameSteps& frame) {
            // Called during the run, once for each wanted frame and in ascending order, which is
            // also the order of the panels in frames.png.
            if (one) {
                write_steps(frame, request, out);
            } else {
                presented.add(frame);
            }
        });
    // The sheets have to be in the partial directory before it is moved; after the move that path
    // is gone.
    if (!one) presented.finish();
    // The first failed write of the whole run comes out here, since write() itself reports
    // nothing.
    if (auto s = out.place(); !s.ok()) return refuse(s.error);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Out of memory, say: one line, and the partial directory goes with the unwinding.
    try {
        // Without a handler it is up to the implementation whether the stack unwinds at all, and
        // then NewDirectory's destructor might not run.
        return steps(argc, argv);
    } catch (const std::exception& error) {
        return refuse(error.what());
    }
}
