// Whole-file reads and writes for the build-time tools.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// The text of a tool's source file; on failure says "TOOL: NAME: cannot be read" on stderr.
std::optional<std::string> read_source(const std::string& name, const char* tool);

// Written beside the target and renamed over it, so a failed run leaves no half file.
bool write_file(const std::filesystem::path& path, std::string_view bytes);

} // namespace tools
