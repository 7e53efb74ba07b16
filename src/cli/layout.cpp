#include "cli/layout.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "cli/managers.h"
#include "core/text.h"
#include "platform/path_text.h"
#include "platform/windows_path.h"

namespace rz::cli {
namespace {

std::string slashes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::optional<std::string> read_link(const path& file) {
  std::error_code ec;
  auto target = std::filesystem::read_symlink(file, ec);
  if (ec) return std::nullopt;
  return platform::utf8_from_path(target);
}

std::optional<std::string> read_text_file(const path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

std::string extension_of(const path& file) {
  auto ext = platform::utf8_from_path(file.extension());
  return ext.empty() ? ext : ext.substr(1);
}

}  // namespace

bool names_package_file(std::string_view text, std::string_view package) {
  std::string needle = "node_modules/" + std::string(package) + "/";
  return slashes(text).find(needle) != std::string::npos;
}

// ---- Linux -------------------------------------------------------------------------------

std::optional<path> LinuxLayout::prefix_of_bin_dir(const path& dir) const {
  if (!dir.has_parent_path() || dir.parent_path() == dir) return std::nullopt;
  return dir.parent_path();
}

std::vector<std::string> LinuxLayout::split_path(std::string_view value) const {
  std::vector<std::string> entries;
  std::size_t start = 0;
  while (start <= value.size()) {
    auto end = value.find(':', start);
    if (end == std::string_view::npos) end = value.size();
    entries.emplace_back(value.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::optional<std::string> LinuxLayout::join_path(const std::vector<path>& dirs) const {
  std::string joined;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const std::string entry = platform::utf8_from_path(dirs[i]);
    // PATH has no quoting on POSIX: a folder holding ':' cannot be named in it.
    if (entry.find(':') != std::string::npos) return std::nullopt;
    if (i > 0) joined += ':';
    joined += entry;
  }
  return joined;
}

bool LinuxLayout::is_shim(const path& command) const {
  auto target = read_link(command);
  return target && slashes(*target).find("node_modules/") != std::string::npos;
}

bool LinuxLayout::is_npm_shim(const path& command, std::string_view package) const {
  auto target = read_link(command);
  return target && names_package_file(*target, package);
}

bool LinuxLayout::is_staged_command(const path& file) const {
  // npm links the command into its package; a plain file is taken as it is.
  std::error_code ec;
  return is_shim(file) || std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec));
}

bool LinuxLayout::is_native_program(const path& file) const {
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  in.read(magic, 4);
  return in.gcount() == 4 && magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

path LinuxLayout::user_prefix(const platform::Environment&, const path& home) const {
  // ~/.local: its bin folder is on PATH in Debian's default ~/.profile, and it never needs root.
  return home / ".local";
}

void LinuxLayout::append_known_dirs(const platform::Environment& env, const path& home, std::vector<path>& dirs) const {
  dirs.push_back(bin_dir(user_prefix(env, home)));
  dirs.push_back(home / ".npm-global" / "bin");
  if (auto n_prefix = env.get("N_PREFIX"); n_prefix && is_absolute(*n_prefix)) {
    dirs.push_back(platform::path_from_utf8(*n_prefix) / "bin");
  }
  dirs.push_back(home / "n" / "bin");
  dirs.push_back(home / ".nvm" / "current" / "bin");
  if (auto nvm = nvm_default_bin(env, home)) dirs.push_back(*nvm);
  dirs.push_back(home / ".volta" / "bin");
  for (const auto& fnm : fnm_dirs(env, home)) {
    const path alias = fnm / "aliases" / "default" / "bin";
    dirs.push_back(alias);
    if (auto found = fnm_default_bin(fnm); found && *found != alias) dirs.push_back(*found);
  }
  dirs.push_back(home / ".asdf" / "shims");
  dirs.push_back(home / ".local" / "share" / "mise" / "shims");
}

// ---- Windows ------------------------------------------------------------------------------

std::vector<std::string> WindowsLayout::shim_names(std::string_view bin) const {
  return {std::string(bin) + ".cmd", std::string(bin) + ".ps1", std::string(bin)};
}

std::vector<std::string> WindowsLayout::split_path(std::string_view value) const {
  // Entries separated by ";"; a double-quoted stretch may hold ";" and the quotes are dropped.
  std::vector<std::string> entries;
  std::string current;
  bool quoted = false;
  for (char c : value) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      entries.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  entries.push_back(current);
  return entries;
}

std::optional<std::string> WindowsLayout::join_path(const std::vector<path>& dirs) const {
  std::string joined;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const std::string entry = platform::utf8_from_path(dirs[i]);
    if (entry.find('"') != std::string::npos) return std::nullopt;
    if (i > 0) joined += ';';
    if (entry.find(';') != std::string::npos) joined += "\"" + entry + "\"";
    else joined += entry;
  }
  return joined;
}

bool WindowsLayout::is_absolute(std::string_view entry) const { return platform::windows_path_is_absolute(entry); }

bool WindowsLayout::is_shim(const path& command) const { return extension_of(command) == "cmd"; }

bool WindowsLayout::is_npm_shim(const path& command, std::string_view package) const {
  if (extension_of(command) != "cmd") return false;
  auto text = read_text_file(command);
  return text && is_valid_utf8(*text) && names_package_file(*text, package);
}

bool WindowsLayout::owned_by_package(const path& file, std::string_view package) const {
  // The ".cmd", ".ps1" and bare shims all name the package's folder; unlike the command search,
  // the file's extension is not looked at here.
  auto text = read_text_file(file);
  return text && is_valid_utf8(*text) && names_package_file(*text, package);
}

bool WindowsLayout::is_staged_command(const path& file) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec));
}

bool WindowsLayout::is_native_program(const path& file) const { return extension_of(file) == "exe"; }

path WindowsLayout::user_prefix(const platform::Environment& env, const path& home) const {
  if (auto appdata = env.get("APPDATA")) return platform::path_from_utf8(*appdata) / "npm";
  return home / "AppData/Roaming" / "npm";
}

void WindowsLayout::append_known_dirs(const platform::Environment& env, const path& home,
                                      std::vector<path>& dirs) const {
  if (auto program_files = env.get("ProgramFiles")) dirs.push_back(platform::path_from_utf8(*program_files) / "nodejs");
  dirs.push_back(user_prefix(env, home));
  dirs.push_back(home / ".local/bin");
  dirs.push_back(home / ".version-fox/cache/nodejs/current");
  dirs.push_back(home / "AppData/Local/Programs/nodejs");
  dirs.push_back(home / "AppData/Local/Volta/bin");
  dirs.push_back(home / "scoop/shims");
}

}  // namespace rz::cli
