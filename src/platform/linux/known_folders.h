// The user's folders on Linux: $HOME (or the password database), the XDG base directories and
// the XDG user directories (the environment, then user-dirs.dirs).
#pragma once

#include <string_view>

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
  // XDG_<NAME>_DIR from the environment or user-dirs.dirs, else `fallback` in the profile.
  std::optional<std::filesystem::path> user_dir(std::string_view variable, std::string_view fallback) const;

  const Environment& env_;
};

// The value user-dirs.dirs gives `variable` (as "XDG_DOCUMENTS_DIR"), with "$HOME" expanded
// to `home`; absent when the file does not set it in a form that is honoured ("$HOME/..." or
// an absolute path) or sets it to the home folder itself, which means unset.
std::optional<std::filesystem::path> parse_user_dirs(std::string_view text, std::string_view variable,
                                                     const std::filesystem::path& home);

}  // namespace rz::platform
