// PNG and JPEG pictures decoded for a remix, by libpng and libjpeg: the module images.so,
// opened only when a remix names such a picture.
#include "intro/remix/load.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <png.h>

namespace remix {
namespace {

std::string decode_png(std::span<const std::uint8_t> file, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, file.data(), file.size()) == 0)
        return std::string("not a PNG picture libpng reads: ") + png.message;
    if (std::string why = picture_size_refusal(png.width, png.height); !why.empty()) {
        png_image_free(&png);
        return why;
    }
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0)
        return std::string("the PNG picture cannot be decoded: ") + png.message;
    return {};
}

// libjpeg reports a fault by calling error_exit, which must not return: it jumps back to the
// decoder with the library's message kept.
struct JpegFault {
    jpeg_error_mgr manager{};
    std::jmp_buf back{};
    char message[JMSG_LENGTH_MAX] = {};
    bool ended_early = false;
};

void jpeg_fault(j_common_ptr info) {
    auto* fault = reinterpret_cast<JpegFault*>(info->err);
    info->err->format_message(info, fault->message);
    std::longjmp(fault->back, 1);
}

// Warnings are not printed; a file that ends inside its picture, which libjpeg decodes on as
// grey, is noted, and refused.
void jpeg_warning(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegFault*>(info->err)->ended_early = true;
}

// Plain data alone between the jump's set-up and its landing, so nothing is skipped over.
std::string decode_jpeg(std::span<const std::uint8_t> file, Image& image) {
    jpeg_decompress_struct info{};
    JpegFault fault;
    info.err = jpeg_std_error(&fault.manager);
    fault.manager.error_exit = jpeg_fault;
    fault.manager.emit_message = jpeg_warning;
    const char* volatile fault_at = "not a JPEG picture libjpeg reads";
    if (setjmp(fault.back) != 0) {
        jpeg_destroy_decompress(&info);
        return std::string(fault_at) + ": " + fault.message;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    if (std::string why = picture_size_refusal(info.image_width, info.image_height); !why.empty()) {
        jpeg_destroy_decompress(&info);
        return why;
    }
    info.out_color_space = JCS_EXT_RGBA;
    fault_at = "the JPEG picture cannot be decoded";
    jpeg_start_decompress(&info);
    image.width = static_cast<int>(info.output_width);
    image.height = static_cast<int>(info.output_height);
    image.rgba.assign(std::size_t{info.output_width} * info.output_height * 4, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row =
            image.rgba.data() + std::size_t{info.output_scanline} * info.output_width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (fault.ended_early) return "the JPEG picture's file ends inside the picture";
    return {};
}

std::string decode_image(std::span<const std::uint8_t> file, Image& image) {
    if (file.size() >= 8 && file[0] == 0x89 && file[1] == 'P') return decode_png(file, image);
    return decode_jpeg(file, image);
}

} // namespace

extern "C" const ImagesModule velmoran_images{INTRO_VERSION, decode_image};

} // namespace remix
