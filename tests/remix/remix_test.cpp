// The remix file read and written, every refusal, and pictures fitted into the show's box: a
// white disc, a grey ramp, PCX files that fit as they are and that do not.
#include "intro/palette/palette.h"
#include "intro/pc/machine.h"
#include "intro/pc/null_host.h"
#include "intro/picture/pcx_format.h"
#include "intro/remix/base64.h"
#include "intro/remix/load.h"
#include "intro/remix/remix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <numeric>

namespace {

using remix::parse_remix;

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// vector, not an error, so a wrong name first shows up in the caller's own checks.
std::vector<std::uint8_t> file_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string fixture(const char* name) {
    return std::string(INTRO_SOURCE_DIR) + "/tests/remix/" + name;
}

constexpr char example[] = "# my intro\n"
                           "message: Imagine that you hear good music\n"
                           "credits: Code:\n"
                           "credits: Me\n"
                           "closing:      -=MY INTRO=-\n"
                           "closing:\n"
                           "closing: Code: Me\n"
                           "picture: logo.png\n";

TEST(RemixFile, ReadsTheExampleKeepingIndentsAndEmptyLines) {
    const remix::Parsed parsed = parse_remix(example);
    // The streamed text is evaluated only when the assertion fails, that is, when there is a
    // refusal to read from.
    ASSERT_FALSE(parsed.refusal) << parsed.refusal->what;
    const remix::RemixFile& r = parsed.remix;
    EXPECT_EQ(r.message, "Imagine that you hear good music");
    EXPECT_EQ(r.credits, (std::vector<std::string>{"Code:", "Me"}));
    ASSERT_TRUE(r.closing);
    EXPECT_EQ(*r.closing, (std::vector<std::string>{"     -=MY INTRO=-", "", "Code: Me"}));
    EXPECT_EQ(r.picture, "logo.png");
    EXPECT_EQ(r.picture_line, 8u);

    intro::Content show{"m", "h", "n", "c\n", "intro.pcx", {}};
    remix::take_texts(r, show);
    // Each closing line gets its own line end, the last one too. title_of then drops the indent
    // that the closing text itself keeps.
    EXPECT_EQ(show.closing, "     -=MY INTRO=-\n\nCode: Me\n");
    EXPECT_EQ(show.credits_heading, "Code:");
    EXPECT_EQ(show.credits_name, "Me");
    EXPECT_EQ(remix::title_of(show.closing), "-=MY INTRO=-");
}

TEST(RemixFile, TakesCrlfAndAByteOrderMark) {
    std::string crlf = "\xEF\xBB\xBF";
    // Both arms must be strings, since one character may become two. If the carriage return stayed
    // in a value, the comparisons with the plain parse below would fail.
    for (char c : std::string(example)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const remix::Parsed a = parse_remix(example), b = parse_remix(crlf);
    ASSERT_FALSE(b.refusal);
    EXPECT_EQ(a.remix.message, b.remix.message);
    EXPECT_EQ(a.remix.closing, b.remix.closing);
    EXPECT_EQ(a.remix.picture, b.remix.picture);
}

// Parts are replaced by key, not by line: a single credits line replaces the heading "h" and also
// empties the name "n", while message, closing and picture, which have no line here, stay as they
// were.
TEST(RemixFile, LeftOutKeysKeepTheOriginalsParts) {
    const remix::Parsed parsed = parse_remix("credits: Only one\n");
    ASSERT_FALSE(parsed.refusal);
    intro::Content show{"m", "h", "n", "c\n", "intro.pcx", {}};
    remix::take_texts(parsed.remix, show);
    EXPECT_EQ(show.message, "m");
    EXPECT_EQ(show.credits_heading, "Only one");
    EXPECT_EQ(show.credits_name, "");
    EXPECT_EQ(show.closing, "c\n");
    EXPECT_EQ(show.picture, "intro.pcx");
}

TEST(RemixFile, RefusesNamingTheLineTheKeyAndWhat) {
    const std::string widest_message(remix::message_width, 'x');
    const std::string widest_credits(remix::credits_width, 'x');
    const std::string widest_closing(remix::closing_width, 'x');
    std::string many_closing;
    // The <= is deliberate: it makes one line more than closing_lines, so the refusal falls on
    // line closing_lines + 1, the first that is too many.
    for (std::size_t i = 0; i <= remix::closing_lines; ++i) many_closing += "closing: x\n";
    const struct {
        std::string text;
        std::size_t line;
        const char* key;
        const char* says;
    } cases[] = {
        {"# fine\ncolour: red\n", 2, "colour", "unknown key 'colour'"},
        {"message: a\nmessage: b\n", 2, "message", "a second 'message:' line"},
        {"picture: a.png\npicture: b.png\n", 2, "picture", "a second picture"},
        {"picture-data: AAAA\npicture: b.png\n", 2, "picture", "a second picture"},
        {"credits: a\ncredits: b\ncredits: c\n", 3, "credits", "a third 'credits:' line"},
        {many_closing, remix::closing_lines + 1, "closing", "more than 25 lines"},
        {"message: " + widest_message + "x\n", 1, "message", "has 39 characters"},
        {"credits: " + widest_credits + "x\n", 1, "credits", "has 23 characters"},
        {"closing: " + widest_closing + "x\n", 1, "closing", "has 81 characters"},
        {"message: Hyv\xC3\xA4\xC3\xA4\n", 1, "message", "'\xC3\xA4' (U+00E4) has no glyph"},
        {"credits: a{b\n", 1, "credits", "'{' (U+007B) has no glyph"},
        {"closing: a\tb\n", 1, "closing", "'\t' (U+0009) has no glyph"},
        {"message: \xFF\n", 1, "message", "not UTF-8"},
        {"message Imagine\n", 1, "", "expected 'key: value'"},
        {"picture:\n", 1, "picture", "expected the name of a picture file"},
        {"picture-data: abc\n", 1, "picture-data", "not base64"},
        {std::string(remix::longest_remix_file + 1, '#'), 0, "", "larger than a remix"},
    };
    for (const auto& c : cases) {
        const remix::Parsed parsed = parse_remix(c.text);
        // Has to be an ASSERT, as the checks after it read through the refusal. The first case
        // that is wrongly accepted therefore ends the test, and the later cases do not run.
        ASSERT_TRUE(parsed.refusal) << c.says;
        EXPECT_EQ(parsed.refusal->line, c.line) << c.says;
        EXPECT_EQ(parsed.refusal->key, c.key) << c.says;
        // Only a part of the message is compared, so its other wording may change without touching
        // the table.
        EXPECT_NE(parsed.refusal->what.find(c.says), std::string::npos) << parsed.refusal->what;
    }
    // The widest lines that fit are taken.
    EXPECT_FALSE(parse_remix("message: " + widest_message + "\ncredits: " + widest_credits +
                             "\nclosing: " + widest_closing + "\n")
                     .refusal);
    EXPECT_EQ(remix::refusal_line("my.remix", {3, "credits", "what"}), "my.remix:3: what");
}

// The remix holds both a picture name, from the example, and picture data. Since the reader
// refuses a second picture, the writer may put out only one of them, and the data wins. Seven
// bytes leave one over after two groups of three, so the base64 text ends in padding.
TEST(RemixFile, WrittenAgainReadsTheSame) {
    remix::RemixFile r = parse_remix(example).remix;
    r.picture_data = {10, 5, 1, 8, 0, 255, 193};
    const remix::Parsed again = parse_remix(remix::remix_text(r));
    ASSERT_FALSE(again.refusal) << again.refusal->what;
    EXPECT_EQ(again.remix.message, r.message);
    EXPECT_EQ(again.remix.credits, r.credits);
    EXPECT_EQ(again.remix.closing, r.closing);
    EXPECT_EQ(again.remix.picture_data, r.picture_data);
    EXPECT_FALSE(again.remix.picture) << "the picture goes as its data";
}

TEST(Base64, RoundTripsAndRefusesWhatIsNotIt) {
    EXPECT_EQ(remix::base64_encode(std::vector<std::uint8_t>{'M', 'a', 'n'}), "TWFu");
    EXPECT_EQ(remix::base64_encode(std::vector<std::uint8_t>{'M'}), "TQ==");
    std::vector<std::uint8_t> bytes, back;
    // The bytes grow by one after each check, so lengths 0 to 7 are tried: the empty input and
    // every remainder by 3, hence every form of padding.
    for (int n = 0; n < 8; ++n) {
        ASSERT_TRUE(remix::base64_decode(remix::base64_encode(bytes), back));
        EXPECT_EQ(back, bytes);
        bytes.push_back(static_cast<std::uint8_t>(250 - 37 * n));
    }
    // In order: a length that is no multiple of 4, data after padding, three padding signs, a
    // padded group before another group, a character outside the alphabet, and a space, which is
    // not skipped.
    for (const char* bad : {"TWF", "TW=u", "T===", "TQ==TWFu", "TWF!", "TW u"})
        EXPECT_FALSE(remix::base64_decode(bad, back)) << bad;
}

// A screen pixel counts as 5 wide and 6 high, so the 80 x 50 box measures 400 x 300. The 1000 x 10
// picture fills the 400 and would be 4 high, less than one row, so it gets one row, and (50 - 1) /
// 2 rounds down to row 24. The 1 x 1000 one likewise gets one column, at 39.
TEST(PictureFit, KeepsTheShapeAsTheScreenShowsIt) {
    const struct {
        int w, h;
        remix::Placement at;
    } cases[] = {
        {100, 100, {10, 0, 60, 50}},                          // square: 60 * 5 = 50 * 6
        {400, 300, {0, 0, 80, 50}},                           // 4:3 fills the box
        {1000, 10, {0, 24, 80, 1}},                           // never thinner than a pixel
        {1, 1000, {39, 0, 1, 50}},   {7, 7, {10, 0, 60, 50}}, // small pictures are scaled up too
    };
    for (const auto& c : cases) {
        const remix::Placement p = remix::fitted_placement(c.w, c.h);
        EXPECT_EQ(std::tie(p.x, p.y, p.width, p.height),
                  std::tie(c.at.x, c.at.y, c.at.width, c.at.height))
            << c.w << "x" << c.h;
    }
}

TEST(PictureFit, TheRampIsTheOneTheShowLoads) {
    pc::Machine machine(pc::make_null_host(), {0.0, {}});
    // tulli2 takes no argument and works on the machine in use, so this object must exist before
    // the call and outlive it.
    pc::UseMachine use(machine);
    machine.set_mode(0x13);
    intro::tulli2();
    const auto& dac = machine.vga().dac();
    const auto& ramp = remix::ramp_brightness();
    // The DAC holds three values for each index, scaled here to 8 bits. The weights add up to
    // 1000, so brightness runs from 0 to 255000 in whole numbers; other tests compare against that
    // scale.
    for (int i = 0; i < 256; ++i) {
        const auto c = [&](int k) { return pc::dac_to_8bit(dac[3 * i + k]); };
        EXPECT_EQ(ramp[i], 299 * c(0) + 587 * c(1) + 114 * c(2)) << i;
    }
    // Sorted brightness is what lets a higher index stand for a lighter shade, with 255 as the
    // lightest.
    EXPECT_TRUE(std::is_sorted(ramp.begin(), ramp.end()));
}

// The decoder is fetched at run time and reports failure as text, an empty string meaning success.
// The checks are EXPECTs because an ASSERT cannot be used in a function that returns a value.
remix::Image decoded(const char* name) {
    remix::DecodeImage decode = nullptr;
    EXPECT_TRUE(remix::load_image_decoder(decode).ok());
    remix::Image image;
    EXPECT_EQ(decode(file_bytes(fixture(name)), image), "");
    return image;
}

// The box is stored row by row. There is no range check: x must be below box_width and y below the
// number of rows.
std::uint8_t at(const std::vector<std::uint8_t>& box, int x, int y) {
    return box[static_cast<std::size_t>(y) * remix::box_width + x];
}

TEST(PictureFit, AWhiteDiscStaysRoundAndItsTransparencyBlack) {
    // 40 x 40, a white disc of radius 15.5 on transparent pixels.
    const remix::Image disc = decoded("white_disc.png");
    ASSERT_EQ(disc.width, 40);
    const std::vector<std::uint8_t> box = remix::fit_picture(disc);
    ASSERT_EQ(box.size(), 80u * 50);
    // Fitted as 60 x 50 at column 10; all else black.
    for (int y = 0; y < 50; ++y)
        for (int x : {0, 9, 70, 79}) EXPECT_EQ(at(box, x, y), 0) << x << "," << y;
    EXPECT_EQ(at(box, 10, 0), 0) << "the corner is transparent";
    EXPECT_EQ(at(box, 40, 25), 255) << "white is the ramp's top";
    // Across and down through the centre, the disc measures the same on the screen.
    int across = 0, down = 0;
    // The 40 pixels become 60 columns and 50 rows, so the disc's diameter of 31 becomes about 46.5
    // columns and 38.75 rows. Times 5 and times 6, both come to 232.5. The margin of 8 leaves room
    // for a column or row more or less at the edges.
    for (int x = 0; x < 80; ++x) across += at(box, x, 25) > 128;
    for (int y = 0; y < 50; ++y) down += at(box, 40, y) > 128;
    EXPECT_NEAR(across * remix::pixel_aspect_width, down * remix::pixel_aspect_height, 8);
    // Without this an entirely black box would pass the roundness check, with 0 on both sides.
    EXPECT_GT(down, 30);
}

TEST(PictureFit, AGreyRampKeepsItsShadesThroughTheDither) {
    // 64 x 16 (a JPEG), black at the left to white at the right.
    const remix::Image ramp_picture = decoded("grey_ramp.jpg");
    ASSERT_EQ(ramp_picture.width, 64);
    const std::vector<std::uint8_t> box = remix::fit_picture(ramp_picture);
    const remix::Placement p = remix::fitted_placement(64, 16);
    ASSERT_EQ(p.width, 80);
    const auto& ramp = remix::ramp_brightness();
    // Each eighth of the width is brighter than the one before, and on average within a few
    // per cent of the grey it was made from.
    double last = -1;
    // Averages are compared because dithering makes single pixels lighter or darker than the shade
    // wanted; only an area comes out right. Each part is 10 of the 80 columns, and only the
    // picture's own rows are counted, as the black ones around it would pull the average down.
    for (int part = 0; part < 8; ++part) {
        double sum = 0;
        double want = 0;
        int n = 0;
        for (int y = p.y; y < p.y + p.height; ++y)
            for (int x = part * 10; x < part * 10 + 10; ++x, ++n) {
                sum += ramp[at(box, x, y)];
                // Takes the box column back to the source column: 0 gives 0, and 79 gives 63, the
                // last one.
                const std::size_t sx = static_cast<std::size_t>(x) * 64 / 80;
                // Reads the first of the four channels in source row 8, which is enough for a
                // grey. The factor 1000 brings 0 to 255 up to the ramp's scale, so the tolerance
                // below is 10200 of 255000.
                want += 1000.0 * ramp_picture.rgba[(std::size_t{8} * 64 + sx) * 4];
            }
        EXPECT_GT(sum / n, last) << part;
        EXPECT_NEAR(sum / n, want / n, 0.04 * 255000) << part;
        last = sum / n;
    }
    // Averages alone could also be met by mixing a few shades, so the number of different indices
    // is checked too.
    std::vector<bool> used(256);
    for (std::uint8_t i : box) used[i] = true;
    EXPECT_GT(std::count(used.begin(), used.end(), true), 64) << "the shades survive";
}

TEST(PictureFit, PcxFilesThatFitAreTakenAsTheyAre) {
    const std::vector<std::uint8_t> original =
        file_bytes(std::string(INTRO_SOURCE_DIR) + "/intro.pcx");
    std::vector<std::uint8_t> pcx;
    // The null decoder shows that a PCX file never needs one, neither here nor when it has to be
    // fitted further down.
    EXPECT_EQ(remix::picture_for_show(original, nullptr, pcx), "");
    EXPECT_EQ(pcx, original) << "the show's own picture goes by its indices";

    // Written and read by the show's decoder: runs longer than 63, and bytes above 192.
    std::vector<std::uint8_t> indices(30 * 20);
    // The 100 equal pixels exceed the 63 that one run can hold, so they must be split. After them,
    // multiplying by the odd 37 passes through all 256 values. Those above 192 need a run marker
    // even when single: a bare 193 would be read as a run of one of the next byte.
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i < 100 ? 7 : (i * 37) & 255;
    const std::vector<std::uint8_t> small = remix::encode_pcx(30, 20, indices);
    const intro::PcxSize size = intro::read_pcx_size(small);
    EXPECT_EQ(std::tie(size.width, size.height), std::make_tuple(30, 20));
    std::vector<std::uint8_t> back(indices.size());
    intro::decode_pcx_pixels(small, back);
    EXPECT_EQ(back, indices);
    EXPECT_EQ(remix::picture_for_show(small, nullptr, pcx), "");
    EXPECT_EQ(pcx, small);

    // One larger than the box is fitted: its indices taken as greys, without a palette.
    std::vector<std::uint8_t> large_indices(160 * 100, 255);
    const std::vector<std::uint8_t> large = remix::encode_pcx(160, 100, large_indices);
    EXPECT_EQ(remix::picture_for_show(large, nullptr, pcx), "");
    const intro::PcxSize fitted = intro::read_pcx_size(pcx);
    // The result is the whole box, whatever shape the picture had, so the centre is a point that
    // surely lies on the picture.
    EXPECT_EQ(std::tie(fitted.width, fitted.height), std::make_tuple(80, 50));
    std::vector<std::uint8_t> shown(80 * 50);
    intro::decode_pcx_pixels(pcx, shown);
    EXPECT_EQ(at(shown, 40, 25), 255);
}

TEST(PictureFit, PicturesThatCannotBeShownAreNamedSo) {
    remix::DecodeImage decode = nullptr;
    ASSERT_TRUE(remix::load_image_decoder(decode).ok());
    std::vector<std::uint8_t> pcx;
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(remix::picture_for_show(text, decode, pcx), "not a PCX, PNG or JPEG picture");
    std::vector<std::uint8_t> cut = file_bytes(fixture("white_disc.png"));
    // The PNG signature is still there, so the file is recognised and it is the decoding that
    // fails. Any message will do, since its wording may come from the decoder.
    cut.resize(60);
    EXPECT_NE(remix::picture_for_show(cut, decode, pcx), "");
    cut = file_bytes(fixture("grey_ramp.jpg"));
    cut.resize(cut.size() / 2);
    EXPECT_NE(remix::picture_for_show(cut, decode, pcx).find("JPEG"), std::string::npos);
    EXPECT_NE(remix::picture_for_show(file_bytes(fixture("too_wide.png")), decode, pcx)
                  .find("16385 x 1 pixels, larger than a remix takes"),
              std::string::npos);
    // 160 x 100 is larger than the box, so the file cannot be passed on as it is and its header
    // has to be judged for fitting. Byte 3 holds the bits per pixel.
    std::vector<std::uint8_t> four_bits =
        remix::encode_pcx(160, 100, std::vector<std::uint8_t>(16000));
    four_bits[3] = 4;
    EXPECT_NE(remix::picture_for_show(four_bits, decode, pcx).find("4 bits a pixel in 1 plane(s)"),
              std::string::npos);
    // Lines far longer than the picture would only make its data large.
    std::vector<std::uint8_t> long_lines =
        remix::encode_pcx(160, 100, std::vector<std::uint8_t>(16000));
    // Bytes 66 and 67 are the length of a line in one plane, low byte first, and byte 65 is the
    // number of planes. At 3 planes of 65535 bytes, 100 lines would unpack to over 19 million
    // bytes for a picture of 16000 pixels.
    long_lines[66] = 0xFF;
    long_lines[67] = 0xFF;
    long_lines[65] = 3;
    EXPECT_EQ(remix::picture_for_show(long_lines, decode, pcx),
              "a PCX whose lines hold 65535 bytes for a picture 160 wide");
}

} // namespace
