#include "platform/linux/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace rz::platform {
namespace {

std::string without_trailing_slashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::optional<std::filesystem::path> absolute_var(const Environment& env, std::string_view name) {
  auto value = env.get(name);
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return std::filesystem::path(without_trailing_slashes(*value));
}

std::optional<std::filesystem::path> passwd_home() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) buffer.resize(buffer.size() * 2);
  if (!found || !found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
  return std::filesystem::path(without_trailing_slashes(found->pw_dir));
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  return without_trailing_slashes(a.lexically_normal().string()) ==
         without_trailing_slashes(b.lexically_normal().string());
}

}  // namespace

std::optional<std::filesystem::path> parse_user_dirs(std::string_view text, std::string_view variable,
                                                     const std::filesystem::path& home) {
  std::optional<std::filesystem::path> result;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;

    auto skip_blanks = [&line] {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (!line.starts_with(variable)) continue;
    line.remove_prefix(variable.size());
    skip_blanks();
    if (!line.starts_with('=')) continue;
    line.remove_prefix(1);
    skip_blanks();
    if (!line.starts_with('"')) continue;
    line.remove_prefix(1);

    bool relative = false;
    if (line.starts_with("$HOME")) {
      line.remove_prefix(5);
      if (!line.starts_with('/') && !line.starts_with('"')) continue;
      relative = true;
    } else if (!line.starts_with('/')) {
      continue;
    }
    std::string value;
    for (std::size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    std::filesystem::path path = relative ? std::filesystem::path(without_trailing_slashes(home.string() + value))
                                          : std::filesystem::path(without_trailing_slashes(value));
    // The last line that sets the variable wins; the home folder itself means unset.
    if (same_folder(path, home)) result.reset();
    else result = path;
  }
  return result;
}

std::optional<std::filesystem::path> LinuxKnownFolders::profile() const {
  if (auto home = absolute_var(env_, "HOME")) return home;
  return passwd_home();
}

std::optional<std::filesystem::path> LinuxKnownFolders::local_app_data() const {
  if (auto dir = absolute_var(env_, "XDG_DATA_HOME")) return dir;
  if (auto home = profile()) return *home / ".local" / "share";
  return std::nullopt;
}

std::optional<std::filesystem::path> LinuxKnownFolders::user_dir(std::string_view variable,
                                                                 std::string_view fallback) const {
  auto home = profile();
  if (auto dir = absolute_var(env_, variable)) {
    if (!home || !same_folder(*dir, *home)) return dir;
  }
  if (!home) return std::nullopt;
  std::filesystem::path config = absolute_var(env_, "XDG_CONFIG_HOME").value_or(*home / ".config");
  std::ifstream in(config / "user-dirs.dirs", std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    if (auto dir = parse_user_dirs(text.str(), variable, *home)) return dir;
  }
  return *home / fallback;
}

std::optional<std::filesystem::path> LinuxKnownFolders::documents() const {
  return user_dir("XDG_DOCUMENTS_DIR", "Documents");
}

std::optional<std::filesystem::path> LinuxKnownFolders::downloads() const {
  return user_dir("XDG_DOWNLOAD_DIR", "Downloads");
}

}  // namespace rz::platform
