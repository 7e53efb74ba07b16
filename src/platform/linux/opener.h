// Opens addresses and folders with xdg-open, started without a shell and not waited for.
#pragma once

#include "platform/opener.h"

namespace rz::platform {

class XdgOpener final : public Opener {
 public:
  LogResult<void> open_url(std::string_view url) override;
  LogResult<void> open_path(const std::filesystem::path& path) override;
};

}  // namespace rz::platform
