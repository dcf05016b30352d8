// The page's animated picture: the presentations of a range kept as stills, as the program's
// recorder keeps them, and made at mode 3 into a GIF in memory (GifFile, the program's frames
// and delays), the page shown its progress and then handed the file to save.
#include "intro/hosts/common/animation.h"
#include "intro/hosts/common/gif_file.h"
#include "intro/hosts/web/web.h"

#include <emscripten.h>

#include <cstdint>

// clang-format off
EM_JS(void, page_picture_progress, (int done, int total), {
    Module.page.pictureProgress(done, total);
});
EM_JS(void, page_picture_done, (const std::uint8_t* bytes, int size), {
    Module.page.pictureDone(Module.HEAPU8, bytes, size);
});
// clang-format on

namespace hosts {
namespace {

// The program's default scale: 1600x1200, square pixels at 4:3.
constexpr int picture_scale_x = 5, picture_scale_y = 6;
// Stills made between two turns of the browser, which draws the progress meanwhile.
constexpr std::size_t stills_a_turn = 4;

class PicturePage final : public pc::Host {
  public:
    pc::Status show(const pc::Frame& frame) override {
        collector_.add(frame);
        return {};
    }
    pc::Status display_off(bool cut_short) override {
        if (cut_short || collector_.presentations() == 0) return {};
        const std::vector<Still>& stills = collector_.finish();
        GifFile file(picture_scale_x, picture_scale_y);
        for (std::size_t i = 0; i < stills.size(); ++i) {
            file.add(i > 0 ? &stills[i - 1] : nullptr, stills[i]);
            if (i % stills_a_turn == 0) {
                page_picture_progress(static_cast<int>(i), static_cast<int>(stills.size()));
                emscripten_sleep(0);
            }
        }
        const std::vector<std::uint8_t>& bytes = file.finish();
        page_picture_done(bytes.data(), static_cast<int>(bytes.size()));
        return {};
    }
    bool real_time() const override { return false; }

  private:
    StillCollector collector_{gif_every};
};

} // namespace

std::unique_ptr<pc::Host> make_picture_page() {
    return std::make_unique<PicturePage>();
}

} // namespace hosts
