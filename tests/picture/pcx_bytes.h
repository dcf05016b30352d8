// Builds small PCX files byte by byte for the loader's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace pcx_test {

// A 128-byte header holding only the window maxima (w - 1, h - 1), then the data bytes.
inline std::vector<std::uint8_t> pcx_file(unsigned max_x, unsigned max_y,
                                          std::vector<std::uint8_t> data = {}) {
    std::vector<std::uint8_t> file(128 + data.size(), 0);
    file[0] = 10;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    file[8] = static_cast<std::uint8_t>(max_x & 0xFF);
    file[9] = static_cast<std::uint8_t>(max_x >> 8);
    file[10] = static_cast<std::uint8_t>(max_y & 0xFF);
    file[11] = static_cast<std::uint8_t>(max_y >> 8);
    std::copy(data.begin(), data.end(), file.begin() + 128);
    return file;
}

inline std::vector<std::uint8_t> repeated(std::size_t count, std::uint8_t value) {
    return std::vector<std::uint8_t>(count, value);
}

inline std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A directory of its own under the system's temporary directory, removed with the object.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

  private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

} // namespace pcx_test
