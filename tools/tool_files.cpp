// Whole-file reads and writes for the build-time tools.
#include "tools/tool_files.h"

#include "intro/pc/message.h"

#include <fstream>
#include <sstream>

namespace tools {

// Moves whole files between disk and memory as unaltered bytes, reporting failure through an empty
// optional or false; write_file goes through a sibling .tmp file.
std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file sets the fail state on `text`, not on `in`, so it still yields an empty
    // string.
    if (in.bad()) return std::nullopt;
    return text.str();
}

std::optional<std::string> read_source(const std::string& name, const char* tool) {
    auto text = read_file(name);
    if (!text) pc::report(name + ": cannot be read", tool);
    return text;
}

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing pushes buffered bytes out while a failure can still prevent the rename.
        if (!out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace tools
