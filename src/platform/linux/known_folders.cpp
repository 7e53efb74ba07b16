#include "platform/linux/known_folders.h"

namespace rz::platform {
namespace {

std::optional<std::filesystem::path> absolute_var(const Environment& env, std::string_view name) {
  auto value = env.get(name);
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return std::filesystem::path(*value);
}

}  // namespace

std::optional<std::filesystem::path> LinuxKnownFolders::profile() const {
  return absolute_var(env_, "HOME");
}

std::optional<std::filesystem::path> LinuxKnownFolders::local_app_data() const {
  if (auto dir = absolute_var(env_, "XDG_DATA_HOME")) return dir;
  if (auto home = profile()) return *home / ".local" / "share";
  return std::nullopt;
}

std::optional<std::filesystem::path> LinuxKnownFolders::documents() const {
  if (auto home = profile()) return *home / "Documents";
  return std::nullopt;
}

std::optional<std::filesystem::path> LinuxKnownFolders::downloads() const {
  if (auto home = profile()) return *home / "Downloads";
  return std::nullopt;
}

}  // namespace rz::platform
