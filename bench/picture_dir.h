// Where the benchmarks run the show: a directory of their own holding the shipped picture,
// which the show reads from the working directory.
#pragma once

#include <filesystem>
#include <string>

namespace bench {

// Makes (once) and enters the temporary directory `name` with a copy of intro.pcx; answers it.
inline const std::filesystem::path& work_where_the_picture_is(const std::string& name) {
    static const std::filesystem::path dir = [&] {
        const auto d = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(d);
        std::filesystem::copy_file(INTRO_PICTURE, d / "intro.pcx",
                                   std::filesystem::copy_options::overwrite_existing);
        return d;
    }();
    std::filesystem::current_path(dir);
    return dir;
}

} // namespace bench
