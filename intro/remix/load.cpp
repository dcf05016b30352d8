// Reading a remix file and its picture from disk.
#include "intro/remix/load.h"

#include "intro/component/module.h"
#include "intro/pc/message.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace remix {
namespace {

// A picture file may be this large; what it decodes to is bounded on its own.
constexpr std::size_t longest_picture_file = std::size_t{64} << 20;

// Reads the regular file `path` whole, never waiting on it: opened without blocking, so a FIFO
// without a writer opens at once, and refused unless it is a regular file. Empty, or why not.
std::string read_regular_file(const std::string& path, std::size_t most,
                              std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    struct stat about{};
    std::string why;
    if (::fstat(fd, &about) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(about.st_mode)) {
        why = "not a regular file";
    } else if (static_cast<std::uint64_t>(about.st_size) > most) {
        why = "larger than " + std::to_string(most >> 10) + " KiB";
    } else {
        bytes.resize(static_cast<std::size_t>(about.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    ::close(fd);
    return why;
}

Loaded refused(const std::string& path, const Refusal& refusal) {
    return {refusal_line(path, refusal), 2};
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

pc::Status load_image_decoder(DecodeImage& decode) {
    const ImagesModule* module = &velmoran_images;
    if (module == nullptr) {
        const void* entry = nullptr;
        if (pc::Status s = component::load_module("images", "velmoran_images", entry); !s.ok())
            return s;
        module = static_cast<const ImagesModule*>(entry);
    }
    if (pc::Status s = component::check_module_version("images", module->version); !s.ok())
        return s;
    decode = module->decode;
    return {};
}

Loaded load_remix(const std::string& path, intro::Content& show) {
    std::vector<std::uint8_t> bytes;
    if (std::string why = read_regular_file(path, longest_remix_file, bytes); !why.empty())
        return refused(path, {0, {}, "cannot be read: " + why});
    const Parsed parsed =
        parse_remix(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (parsed.refusal) return refused(path, *parsed.refusal);
    const RemixFile& remix = parsed.remix;
    std::vector<std::uint8_t> picture = remix.picture_data;
    std::string name = path;
    if (remix.picture) {
        name = remix.picture->front() == '/' ? *remix.picture : folder_of(path) + *remix.picture;
        if (std::string why = read_regular_file(name, longest_picture_file, picture); !why.empty())
            return refused(path, {remix.picture_line, "picture",
                                  "the picture '" + name + "' cannot be read: " + why});
    }
    // The decoders' module only for a picture that needs it.
    DecodeImage decode = nullptr;
    if (!picture.empty() && !looks_like_pcx(picture)) {
        if (pc::Status s = load_image_decoder(decode); !s.ok()) return {s.error, 1};
    }
    if (auto refusal = take_remix(remix, picture, name, decode, show))
        return refused(path, *refusal);
    return {};
}

} // namespace remix
