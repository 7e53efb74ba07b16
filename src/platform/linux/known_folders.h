// The user's folders on Linux: $HOME, the XDG base and user directories.
#pragma once

#include "platform/environment.h"
#include "platform/known_folders.h"

namespace rz::platform {

class LinuxKnownFolders final : public KnownFolders {
 public:
  explicit LinuxKnownFolders(const Environment& env) : env_(env) {}
  std::optional<std::filesystem::path> profile() const override;
  std::optional<std::filesystem::path> local_app_data() const override;
  std::optional<std::filesystem::path> documents() const override;
  std::optional<std::filesystem::path> downloads() const override;

 private:
  const Environment& env_;
};

}  // namespace rz::platform
