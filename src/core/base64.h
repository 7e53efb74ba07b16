// Strict standard Base64 (RFC 4648 section 4): the "+/" alphabet, canonical '=' padding,
// no stray bits in the last symbol, no whitespace, no URL-safe alphabet.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rz {

std::string base64_encode(std::string_view bytes);

// The decoded bytes, or nullopt when `text` is not canonical Base64.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace rz
