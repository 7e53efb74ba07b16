#include "cli/startup_files.h"

#include <string>
#include <system_error>
#include "platform/path_text.h"

namespace rz::cli {
namespace {

namespace fs = std::filesystem;

bool exists_here(const fs::path& file) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(file, ec));
}

bool is_program(const fs::path& file) {
  std::error_code ec;
  auto st = fs::status(file, ec);
  return !ec && fs::is_regular_file(st) && (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
}

bool zsh_installed(const platform::Environment& env) {
  std::vector<fs::path> dirs{"/usr/bin", "/bin", "/usr/local/bin"};
  const std::string path = env.get("PATH").value_or("");
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    if (end > start && path[start] == '/') dirs.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  for (const auto& dir : dirs) {
    if (is_program(dir / "zsh")) return true;
  }
  return false;
}

}  // namespace

std::vector<fs::path> shell_startup_files(const platform::Environment& env, const fs::path& home) {
  std::vector<fs::path> files{home / ".profile"};
  for (const char* name : {".bash_profile", ".bash_login"}) {
    if (exists_here(home / name)) {
      files.push_back(home / name);
      break;
    }
  }
  files.push_back(home / ".bashrc");
  fs::path zdotdir = home;
  if (auto dir = env.get("ZDOTDIR"); dir && !dir->empty() && dir->front() == '/')
    zdotdir = platform::path_from_utf8(*dir);
  if (exists_here(zdotdir / ".zshrc") || zsh_installed(env)) files.push_back(zdotdir / ".zshrc");
  return files;
}

std::optional<fs::path> startup_file_target(const fs::path& file) {
  std::error_code ec;
  auto st = fs::symlink_status(file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) return std::nullopt;
  if (!fs::is_symlink(st)) return file;
  auto target = fs::canonical(file, ec);
  if (ec || !fs::is_regular_file(fs::symlink_status(target, ec)) || ec) return std::nullopt;
  return target;
}

}  // namespace rz::cli
