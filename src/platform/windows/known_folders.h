// The user's folders on Windows: the known folders of the shell. Each may be named instead by a
// setting of the environment (RAZOZUZ_PROFILE_DIR, RAZOZUZ_LOCAL_APP_DATA_DIR,
// RAZOZUZ_DOCUMENTS_DIR, RAZOZUZ_DOWNLOADS_DIR) holding an absolute path, so that tests give a
// program folders of its own, as HOME and the XDG variables do on Linux; a setting that is
// absent, empty or relative leaves the known folder.
#pragma once

#include "platform/environment.h"
#include "platform/known_folders.h"

namespace rz::platform {

class WindowsKnownFolders final : public KnownFolders {
 public:
  explicit WindowsKnownFolders(const Environment& env) : env_(env) {}
  std::optional<std::filesystem::path> profile() const override;
  std::optional<std::filesystem::path> local_app_data() const override;
  std::optional<std::filesystem::path> documents() const override;
  std::optional<std::filesystem::path> downloads() const override;

 private:
  const Environment& env_;
};

}  // namespace rz::platform
