#include "platform/path_text.h"

namespace rz::platform {

// A Linux path is its bytes; the program's text is taken as they are.
std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string utf8_from_path(const std::filesystem::path& path) { return path.native(); }

std::filesystem::path normal_path(const std::filesystem::path& path) { return path.lexically_normal(); }

bool path_text_is_absolute(std::string_view text) { return text.starts_with('/'); }

bool path_is_absolute(const std::filesystem::path& path) { return path.is_absolute(); }

}  // namespace rz::platform
