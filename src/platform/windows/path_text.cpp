#include "platform/path_text.h"

#include "platform/windows/wide.h"
#include "platform/windows_path.h"

namespace rz::platform {

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(win::widen(text)); }

std::string utf8_from_path(const std::filesystem::path& path) { return win::narrow(path.native()); }

std::filesystem::path normal_path(const std::filesystem::path& path) {
  return std::filesystem::path(windows_normal_path(path.native()));
}

bool path_text_is_absolute(std::string_view text) { return windows_path_is_absolute(text); }

bool path_is_absolute(const std::filesystem::path& path) {
  return windows_path_is_absolute(win::narrow(path.native()));
}

}  // namespace rz::platform
