// The user folders of an in-process application under a test's folder: home, local data and
// downloads, with the user command folder (empty) as the whole PATH.
#pragma once

#include <filesystem>

#include "support/app_fixture.h"

namespace rz::test {

inline void use_throwaway_user(AppFixture& app, const std::filesystem::path& dir) {
  app.ports.folders.profile_dir = dir / "home";
  app.ports.folders.local_app_data_dir = dir / "data";
  app.ports.folders.downloads_dir = dir / "Downloads";
  app.ports.env.vars["PATH"] = (dir / "home/.local/bin").string();
  std::filesystem::create_directories(dir / "home");
}

}  // namespace rz::test
