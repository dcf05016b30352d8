// libFuzzer target for the picture loader: any bytes as intro.pcx, through the size check and
// the decoder into a buffer of exactly the picture's size.
#include "intro/picture/pcx_format.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    const intro::PcxSize picture = intro::read_pcx_size(file);
    if (picture.error != intro::PcxError::none) return 0;
    std::vector<std::uint8_t> pixels(std::size_t{picture.width} * picture.height);
    intro::decode_pcx_pixels(file, pixels);
    return 0;
}
