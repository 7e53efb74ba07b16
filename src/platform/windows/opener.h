// Opens addresses and folders with the user's default programs (ShellExecuteExW).
#pragma once

#include "platform/opener.h"

namespace rz::platform {

class ShellOpener final : public Opener {
 public:
  LogResult<void> open_url(std::string_view url) override;
  LogResult<void> open_path(const std::filesystem::path& path) override;
};

}  // namespace rz::platform
