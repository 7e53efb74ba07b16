// Opens web addresses and folders with the user's default programs.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace rz::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens a web address in the default browser. The error text is for logs only.
  virtual std::expected<void, std::string> open_url(std::string_view url) = 0;
  // Shows a folder (or opens a file) with the default file manager.
  virtual std::expected<void, std::string> open_path(const std::filesystem::path& path) = 0;
};

}  // namespace rz::platform
