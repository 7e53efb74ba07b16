// Opens addresses and folders with xdg-open, started without a shell and not waited for.
#pragma once

#include "platform/opener.h"

namespace rz::platform {

class XdgOpener final : public Opener {
 public:
  std::expected<void, std::string> open_url(std::string_view url) override;
  std::expected<void, std::string> open_path(const std::filesystem::path& path) override;
};

}  // namespace rz::platform
