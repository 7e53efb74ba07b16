// The user's well-known folders. Each is absent when it cannot be named.
#pragma once

#include <filesystem>
#include <optional>

namespace rz::platform {

class KnownFolders {
 public:
  virtual ~KnownFolders() = default;
  // The user's home (profile) folder.
  virtual std::optional<std::filesystem::path> profile() const = 0;
  // Per-user application data that stays on this machine.
  virtual std::optional<std::filesystem::path> local_app_data() const = 0;
  virtual std::optional<std::filesystem::path> documents() const = 0;
  virtual std::optional<std::filesystem::path> downloads() const = 0;
};

}  // namespace rz::platform
