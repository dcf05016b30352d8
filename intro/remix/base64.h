// Base64 (RFC 4648's alphabet, with padding), for a picture carried inside a remix file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace remix {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// False, with `bytes` unspecified, unless `text` is base64 in whole: groups of four, padded.
bool base64_decode(std::string_view text, std::vector<std::uint8_t>& bytes);

} // namespace remix
