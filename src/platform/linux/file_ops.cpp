#include "platform/file_ops.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/text.h"

namespace rz::platform {

bool entry_exists(const std::filesystem::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

bool is_link(const std::filesystem::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::error_code rename_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::error_code(errno, std::generic_category());
  return {};
}

MakeDir make_directory(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return MakeDir::Created;
  return errno == EEXIST ? MakeDir::Exists : MakeDir::Failed;
}

bool path_is_utf8(const std::filesystem::path& path) { return is_valid_utf8(path.native()); }

std::optional<std::filesystem::path> make_unique_directory(const std::filesystem::path& parent,
                                                           std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return std::nullopt;
  return std::filesystem::path(pattern);
}

}  // namespace rz::platform
