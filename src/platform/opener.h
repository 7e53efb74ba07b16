// Opens web addresses and folders with the user's default programs.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/log_text.h"

namespace rz::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens a web address in the default browser. The error text is for logs only.
  virtual LogResult<void> open_url(std::string_view url) = 0;
  // Shows a folder (or opens a file) with the default file manager.
  virtual LogResult<void> open_path(const std::filesystem::path& path) = 0;
};

}  // namespace rz::platform
