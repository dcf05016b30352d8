// The PC's file system: the current folder first, then the installed data folder.
#include "intro/pc/disk.h"

#include <system_error>

namespace pc {

namespace {

// Set by the build for the native program: the data folder as seen from the program's folder,
// and where the configured prefix puts it.
#if defined(INTRO_DATA_FROM_PROGRAM) && defined(INTRO_DATA_FOLDER)
std::filesystem::path installed_data_folder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return INTRO_DATA_FOLDER;
    return program.parent_path() / INTRO_DATA_FROM_PROGRAM;
}
#else
std::filesystem::path installed_data_folder() {
    return {};
}
#endif

} // namespace

std::string find_file(const std::string& name, const std::filesystem::path& data_folder) {
    std::error_code error;
    // A path of its own (with a folder in it) is the caller's choice: only plain names are
    // looked for among the installed data.
    if (data_folder.empty() || name.empty() || name.find('/') != std::string::npos ||
        std::filesystem::exists(std::filesystem::symlink_status(name, error)))
        return name;
    const std::filesystem::path installed = data_folder / name;
    if (std::filesystem::exists(installed, error)) return installed.string();
    return name;
}

std::string find_file(const std::string& name) {
    return find_file(name, installed_data_folder());
}

std::string missing_file_words(const std::string& name, const std::filesystem::path& data_folder) {
    if (data_folder.empty()) return {};
    std::error_code error;
    const auto quoted = [](const std::filesystem::path& p) {
        return "'" + p.lexically_normal().string() + "'";
    };
    const std::filesystem::path where = std::filesystem::absolute(name, error);
    if (error) return {};
    if (name.empty() || name.find('/') != std::string::npos)
        return "looked for it in " + quoted(where.parent_path());
    const std::string here =
        "no " + name + " in the current folder (" + quoted(where.parent_path()) + ")";
    if (std::filesystem::is_directory(data_folder, error))
        return here + " nor in the installed program's data (" + quoted(data_folder) + ")";
    return here + "; run it where " + name +
           " is, or install the program (cmake --install), which then uses its own copy";
}

std::string missing_file_words(const std::string& name) {
    return missing_file_words(name, installed_data_folder());
}

} // namespace pc
