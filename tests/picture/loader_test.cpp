// The PCX loader: header sizes, the run-length rule, files that end early, the refusals and
// the failure messages with their exit status.
#include "intro/pc/machine.h"
#include "intro/pc/null_host.h"
#include "intro/picture/pcx_format.h"
#include "intro/picture/picture.h"
#include "intro/video/video.h"
#include "tests/picture/pcx_bytes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using pcx_test::joined;
using pcx_test::pcx_file;
using pcx_test::repeated;

namespace {

// How many more nothrow array allocations may succeed; below 0 there is no limit. Lets a death
// test run the loader out of memory at a chosen allocation.
int nothrow_arrays_left = -1;

} // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (nothrow_arrays_left == 0) return nullptr;
    if (nothrow_arrays_left > 0) --nothrow_arrays_left;
    try {
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// Test names from the cases' descriptions: letters and digits kept, the rest '_'.
std::string named(std::string what) {
    for (char& c : what)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
    return what;
}

std::vector<std::uint8_t> decoded(const std::vector<std::uint8_t>& file) {
    const intro::PcxSize size = intro::read_pcx_size(file);
    EXPECT_EQ(size.error, intro::PcxError::none);
    std::vector<std::uint8_t> pixels(std::size_t{size.width} * size.height, 0x5A);
    intro::decode_pcx_pixels(file, pixels);
    return pixels;
}

struct DecodeCase {
    const char* what;
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> pixels;
};
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.what;
}

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesThePixels) {
    EXPECT_EQ(decoded(GetParam().file), GetParam().pixels);
}

const std::vector<std::uint8_t> palette_block = joined({{0x0C}, repeated(768, 0xEE)});

INSTANTIATE_TEST_SUITE_P(
    Loader, Decode,
    ::testing::Values(
        DecodeCase{"a byte 0 is one pixel 0", pcx_file(0, 0, {0}), {0}},
        DecodeCase{"192 is a plain pixel", pcx_file(1, 0, {192, 5}), {192, 5}},
        DecodeCase{"193, 7 is one pixel 7", pcx_file(1, 0, {193, 7, 9}), {7, 9}},
        DecodeCase{"255, 7 is 63 pixels 7", pcx_file(63, 0, {255, 7, 1}),
                   joined({repeated(63, 7), {1}})},
        DecodeCase{"a run goes on into the next row",
                   pcx_file(3, 1, {1, 2, 3, 0xC3, 9, 4, 5}),
                   {1, 2, 3, 9, 9, 9, 4, 5}},
        DecodeCase{"data ending 100 pixels early leaves them 255",
                   pcx_file(19, 9, repeated(100, 7)),
                   joined({repeated(100, 7), repeated(100, 255)})},
        DecodeCase{"a marker at the end stores 255", pcx_file(3, 0, {1, 0xC3}), {1, 255, 255, 255}},
        DecodeCase{"a padding byte is a pixel: rows shift",
                   pcx_file(2, 1, {1, 2, 3, 0, 4, 5, 6, 0}),
                   {1, 2, 3, 0, 4, 5}},
        DecodeCase{"a palette block after the data is never reached",
                   joined({pcx_file(3, 1, {0xC8, 4}), palette_block}), repeated(8, 4)},
        DecodeCase{"a run past the last pixel is cut", pcx_file(2, 0, {0xFF, 8}), {8, 8, 8}},
        DecodeCase{"a file of just the header is all 255", pcx_file(4, 0), repeated(5, 255)}),
    [](const auto& info) { return named(info.param.what); });

TEST(Loader, HeaderFieldsAtOffsets8To11GiveTheSize) {
    const auto size = intro::read_pcx_size(pcx_file(63, 31));
    EXPECT_EQ(size.error, intro::PcxError::none);
    EXPECT_EQ(size.width, 64);
    EXPECT_EQ(size.height, 32);
}

TEST(Loader, RunPastTheLastPixelWritesNothingBeyondIt) {
    std::vector<std::uint8_t> buffer(8, 0x11);
    intro::decode_pcx_pixels(pcx_file(2, 0, {0xFF, 8}), std::span(buffer).first(3));
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{8, 8, 8, 0x11, 0x11, 0x11, 0x11, 0x11}));
}

struct SizeCase {
    std::vector<std::uint8_t> file;
    intro::PcxError error;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.file.size() << " bytes, expecting error " << static_cast<int>(c.error);
}

class Size : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Size, IsAcceptedOrRefused) {
    EXPECT_EQ(intro::read_pcx_size(GetParam().file).error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, Size,
    ::testing::Values(SizeCase{{}, intro::PcxError::header_cut_short},
                      SizeCase{repeated(127, 0), intro::PcxError::header_cut_short},
                      SizeCase{repeated(128, 0), intro::PcxError::none}, // 1 x 1
                      SizeCase{pcx_file(65535, 9), intro::PcxError::empty_picture},
                      SizeCase{pcx_file(9, 65535), intro::PcxError::empty_picture},
                      SizeCase{pcx_file(255, 255), intro::PcxError::picture_too_large},
                      SizeCase{pcx_file(65534, 1), intro::PcxError::picture_too_large},
                      SizeCase{pcx_file(255, 256), intro::PcxError::picture_too_large},
                      SizeCase{pcx_file(256, 254), intro::PcxError::none},  // 65535 pixels
                      SizeCase{pcx_file(65534, 0), intro::PcxError::none}), // 65535 x 1
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Loader, TheLargestPictureDecodesFromAShortFile) {
    const auto pixels = decoded(pcx_file(256, 254, {0xC2, 3}));
    ASSERT_EQ(pixels.size(), 65535u);
    EXPECT_EQ(pixels[0], 3);
    EXPECT_EQ(pixels[1], 3);
    EXPECT_EQ(pixels[65534], 255);
}

// avaapcx itself: the whole load from a file, and the ways it ends the program.
class Avaapcx : public ::testing::Test {
  protected:
    ~Avaapcx() override {
        delete[] intro::pcx;
        delete[] intro::pic;
        intro::pcx = intro::pic = nullptr;
    }
    pcx_test::TemporaryDirectory dir_;
};

TEST_F(Avaapcx, LoadsSizeAndPixelsAndClosesTheFile) {
    dir_.write("intro.pcx", pcx_file(63, 31, {0xFF, 1, 0xC1, 2}));
    intro::avaapcx((dir_.path() / "intro.pcx").c_str());
    EXPECT_EQ(intro::w, 64);
    EXPECT_EQ(intro::h, 32);
    EXPECT_EQ(intro::fp, nullptr);
    ASSERT_NE(intro::pic, nullptr);
    ASSERT_NE(intro::pcx, nullptr);
    for (int i = 0; i < 63; ++i) EXPECT_EQ(intro::pcx[i], 1);
    EXPECT_EQ(intro::pcx[63], 2);
    for (int i = 64; i < 2048; ++i) ASSERT_EQ(intro::pcx[i], 255) << i;
}

// In the dying child: the picture's directory as the current one, the machine in graphics mode, and
// a note of its mode at exit appended to stderr, so a test sees that text mode came back and that
// the message has no line end.
pc::Machine* dying_machine = nullptr;

void note_mode_at_exit(const std::filesystem::path& directory) {
    if (chdir(directory.c_str()) != 0) std::_Exit(99);
    static pc::Machine machine(pc::make_null_host(), {0.0, {}});
    static pc::UseMachine use(machine);
    dying_machine = &machine;
    intro::setmode(0x13);
    std::atexit([] { std::fprintf(stderr, "|mode %d", dying_machine->vga().mode()); });
}

struct RefusalCase {
    const char* what;
    std::vector<std::uint8_t> file;
    const char* stderr_text;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.what;
}

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, IsTextModeAMessageAndStatus1) {
    const pcx_test::TemporaryDirectory dir;
    dir.write("intro.pcx", GetParam().file);
    EXPECT_EXIT(
        {
            note_mode_at_exit(dir.path());
            intro::avaapcx("intro.pcx");
        },
        ::testing::ExitedWithCode(1), GetParam().stderr_text);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, Refusal,
    ::testing::Values(RefusalCase{"header cut short", repeated(100, 0),
                                  "^Tiedoston intro\\.pcx otsikko on vajaa!!\\|mode 3$"},
                      RefusalCase{"width 0", pcx_file(65535, 0),
                                  "^Tiedoston intro\\.pcx kuva on tyhja!!\\|mode 3$"},
                      RefusalCase{"height 0", pcx_file(0, 65535),
                                  "^Tiedoston intro\\.pcx kuva on tyhja!!\\|mode 3$"},
                      RefusalCase{"65536 pixels", pcx_file(255, 255),
                                  "^Tiedoston intro\\.pcx kuva on liian suuri!!\\|mode 3$"}),
    [](const auto& info) { return named(info.param.what); });

// A picture that cannot be had, made in the dying child's directory: the original's message
// for nothing there, the "cannot read" one for anything else, and never a wait.
using Directory = pcx_test::TemporaryDirectory;
struct UnopenedCase {
    const char* what;
    void (*make)(const Directory& dir);
    const char* stderr_text;
    bool no_descriptor_left = false; // in the child, every descriptor is taken
};
void PrintTo(const UnopenedCase& c, std::ostream* os) {
    *os << c.what;
}

constexpr const char* missing_text =
    "^Tiedosto intro\\.pcx puuttuu!!\nvelmoran: no intro\\.pcx in the current folder "
    "\\('/[^']*'\\); run it where intro\\.pcx is, or install the program \\(cmake "
    "--install\\), which then uses its own copy\n\\|mode 3$";
constexpr const char* unreadable_text = "^Tiedostoa intro\\.pcx ei voi lukea!!\\|mode 3$";

std::filesystem::path picture_in(const Directory& dir) {
    return dir.path() / "intro.pcx";
}

// Lowers the descriptor limit to the lowest free descriptor, so the next open fails (EMFILE),
// until the exit begins: the sanitizers' checks at exit need descriptors of their own.
rlimit descriptors_before{};
void take_every_descriptor() {
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    if (::getrlimit(RLIMIT_NOFILE, &descriptors_before) != 0) std::_Exit(99);
    const rlimit limit{rlim_t(lowest_free), descriptors_before.rlim_max}; // the soft limit alone
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(99);
    std::atexit([] { ::setrlimit(RLIMIT_NOFILE, &descriptors_before); });
}

class Unopened : public ::testing::TestWithParam<UnopenedCase> {};

TEST_P(Unopened, IsTextModeAMessageAndStatus1) {
    const Directory dir;
    GetParam().make(dir);
    EXPECT_EXIT(
        {
            note_mode_at_exit(dir.path());
            if (GetParam().no_descriptor_left) take_every_descriptor();
            intro::avaapcx("intro.pcx");
        },
        ::testing::ExitedWithCode(1), GetParam().stderr_text);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, Unopened,
    ::testing::Values(
        UnopenedCase{"missing", [](const Directory&) {}, missing_text},
        // There, though it leads nowhere: the picture asked for, and it cannot be read.
        UnopenedCase{"dangling link",
                     [](const Directory& d) {
                         std::filesystem::create_symlink("nowhere.pcx", picture_in(d));
                     },
                     unreadable_text},
        UnopenedCase{
            "link loop",
            [](const Directory& d) { std::filesystem::create_symlink("intro.pcx", picture_in(d)); },
            unreadable_text},
        UnopenedCase{"directory",
                     [](const Directory& d) { std::filesystem::create_directory(picture_in(d)); },
                     unreadable_text},
        // Opened as it is, it would wait for a writer for ever.
        UnopenedCase{"fifo without a writer",
                     [](const Directory& d) { ::mkfifo(picture_in(d).c_str(), 0644); },
                     unreadable_text},
        UnopenedCase{"no descriptor left",
                     [](const Directory& d) { d.write("intro.pcx", pcx_file(63, 31)); },
                     unreadable_text, true}),
    [](const auto& info) { return named(info.param.what); });

TEST(LoaderDeath, TheNameIsPrintedAsPassed) {
    EXPECT_EXIT(intro::avaapcx("./no such/dir/kuva.pcx"), ::testing::ExitedWithCode(1),
                "^Tiedosto \\./no such/dir/kuva\\.pcx puuttuu!!\nvelmoran: looked for it in "
                "'/[^']*/no such/dir'\n$");
}

// The loader asks for three blocks: the file's bytes, pcx, then pic.
class OutOfMemory : public ::testing::TestWithParam<int> {};

TEST_P(OutOfMemory, IsTextModeAMessageAndStatus1) {
    const pcx_test::TemporaryDirectory dir;
    dir.write("intro.pcx", pcx_file(63, 31));
    EXPECT_EXIT(
        {
            note_mode_at_exit(dir.path());
            nothrow_arrays_left = GetParam();
            intro::avaapcx("intro.pcx");
        },
        ::testing::ExitedWithCode(1), "^Muisti loppui tiedoston intro\\.pcx kohdalla\\|mode 3$");
}

INSTANTIATE_TEST_SUITE_P(Loader, OutOfMemory, ::testing::Values(0, 1, 2));

} // namespace
