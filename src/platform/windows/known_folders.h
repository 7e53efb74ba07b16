// The user's folders on Windows: the known folders of the shell.
#pragma once

#include "platform/known_folders.h"

namespace rz::platform {

class WindowsKnownFolders final : public KnownFolders {
 public:
  std::optional<std::filesystem::path> profile() const override;
  std::optional<std::filesystem::path> local_app_data() const override;
  std::optional<std::filesystem::path> documents() const override;
  std::optional<std::filesystem::path> downloads() const override;
};

}  // namespace rz::platform
