/*
 * Finds the default Node.js of nvm and fnm by reading their folders on disk, without running
 * either tool. installed_versions lists the version folders that hold a runnable node, and
 * highest_matching picks one by version order. nvm_default_bin follows the alias files until they
 * give a version, then falls back to the highest one installed. fnm_default_bin tries the default
 * alias first and lists versions only when that fails. A folder that is missing or cannot be read
 * counts as one without versions, so callers get no result instead of an error.
 */
#include "cli/managers.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "core/semver.h"
#include "platform/path_text.h"
#include "platform/process.h"

namespace rz::cli {
namespace {

// nvm's names for the newest version installed (its own, not an application id).
bool is_newest_alias(std::string_view target) {
  constexpr std::string_view NEWEST_ALIASES[] = {"node", "stable"};
  return std::find(std::begin(NEWEST_ALIASES), std::end(NEWEST_ALIASES), target) != std::end(NEWEST_ALIASES);
}

namespace fs = std::filesystem;

// `dir` is the folder that directly contains bin, so for fnm it already includes the inner
// "installation" part.
struct Installed {
  Semver version;
  fs::path dir;
};

// Whether `bin` holds a node that can be started: an interrupted install leaves a version
// folder with nothing (or not all) in it.
bool has_runnable_node(const fs::path& bin) {
  // Links are followed, so a link to a real node passes and a dangling one does not. The error
  // code only keeps the check from throwing; a failure reads as false.
  std::error_code ec;
  return fs::is_regular_file(bin / "node", ec) && platform::is_executable(bin / "node");
}

// The folders named "v<semver>" (or "<semver>") directly in `dir` whose `inner`/bin holds a
// runnable node.
std::vector<Installed> installed_versions(const fs::path& dir, const fs::path& inner = {}) {
  std::vector<Installed> found;
  std::error_code ec;
  // A failed open or step ends the loop and keeps what was found so far. The order of a directory
  // listing is unspecified, so callers must choose by version and not by position.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = platform::utf8_from_path(it->path().filename());
    std::string_view text = name;
    if (text.starts_with('v')) text.remove_prefix(1);
    auto version = parse_semver(text);
    // Pre-releases are left out even when nothing else is installed: "v22.0.0-rc.1" is skipped and
    // "v22.0.0" is kept.
    if (!version || !version->prerelease.empty()) continue;
    // This needs its own error code: the loop condition tests `ec`, and one unreadable entry must
    // not end the whole listing.
    std::error_code kind_error;
    if (!fs::is_directory(it->path(), kind_error)) continue;
    fs::path installed = inner.empty() ? it->path() : it->path() / inner;
    if (!has_runnable_node(installed / "bin")) continue;
    found.push_back({std::move(*version), std::move(installed)});
  }
  return found;
}

// The highest installed version whose leading numbers are `wanted` (all when it is empty).
std::optional<fs::path> highest_matching(const std::vector<Installed>& installed,
                                         const std::vector<std::uint64_t>& wanted) {
  // Points into `installed`, which stays unchanged during the search. With 18.20.4, 20.9.0 and
  // 20.18.0 installed, wanted {20} gives 20.18.0, since numbers are compared and not text. On
  // equal precedence the earlier item stays.
  const Installed* best = nullptr;
  for (const auto& item : installed) {
    const std::uint64_t numbers[] = {item.version.major, item.version.minor, item.version.patch};
    bool matches = true;
    for (std::size_t i = 0; i < wanted.size() && i < 3; ++i) matches = matches && numbers[i] == wanted[i];
    if (!matches) continue;
    if (!best || compare_precedence(item.version, best->version) == std::strong_ordering::greater) best = &item;
  }
  if (!best) return std::nullopt;
  return best->dir;
}

// "20", "v20.1", "20.1.0" -> their numbers; none for anything else.
std::optional<std::vector<std::uint64_t>> version_prefix(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  std::vector<std::uint64_t> numbers;
  std::size_t start = 0;
  // The `<=` lets an empty last piece be seen, so "20." and an empty text are refused. For "20.1"
  // the pieces are "20" and "1"; start then becomes 5, past the size of 4, and the loop ends.
  while (start <= text.size()) {
    auto end = text.find('.', start);
    if (end == std::string_view::npos) end = text.size();
    auto piece = text.substr(start, end - start);
    // Nine digits at most keep `n` below 1,000,000,000, so the sum below cannot overflow.
    if (piece.empty() || piece.size() > 9) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    numbers.push_back(n);
    if (numbers.size() > 3) return std::nullopt;
    start = end + 1;
  }
  return numbers;
}

// None means the file could not be opened; a blank first line gives an empty string. Trailing
// blanks and a carriage return are cut so that the text compares equal to an alias name or parses
// as a version.
std::optional<std::string> first_line(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  std::size_t lead = line.find_first_not_of(" \t");
  return lead == std::string::npos ? std::string() : line.substr(lead);
}

// An alias name may only name a file inside the alias folder.
bool safe_alias_name(std::string_view name) {
  if (name.empty() || name.starts_with('/') || name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    auto end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    auto piece = name.substr(start, end - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<fs::path> nvm_default_bin(const platform::Environment& env, const fs::path& home) {
  fs::path nvm = home / ".nvm";
  // A relative or empty NVM_DIR is ignored and the folder under home is used.
  if (auto dir = env.get("NVM_DIR"); dir && !dir->empty() && dir->front() == '/') nvm = platform::path_from_utf8(*dir);
  const auto installed = installed_versions(nvm / "versions" / "node");
  if (installed.empty()) return std::nullopt;

  // nvm's aliases are files holding a version or the name of another alias ("lts/*" holds
  // "lts/iron", which holds "v20.18.0").
  std::optional<fs::path> chosen;
  std::string name = "default";
  for (int step = 0; step < 8 && !chosen; ++step) {
    if (!safe_alias_name(name)) break;
    auto target = first_line(nvm / "alias" / platform::path_from_utf8(name));
    if (!target || target->empty()) break;
    if (is_newest_alias(*target)) {
      chosen = highest_matching(installed, {});
    } else if (auto numbers = version_prefix(*target)) {
      chosen = highest_matching(installed, *numbers);
      // A version ends the walk even when nothing matches: with "18" named and only 20.x
      // installed, `chosen` stays empty and the fallback below picks the highest.
      break;
    } else {
      name = *target;
    }
  }
  if (!chosen) chosen = highest_matching(installed, {});
  if (!chosen) return std::nullopt;
  return *chosen / "bin";
}

std::vector<fs::path> fnm_dirs(const platform::Environment& env, const fs::path& home) {
  std::vector<fs::path> dirs;
  // Keeps the first place of a repeated folder. With XDG_DATA_HOME set to ~/.local/share, the
  // second and third candidates are the same path and one is kept. Paths are compared as written,
  // and nobody checks here that they exist.
  auto add = [&](fs::path dir) {
    for (const auto& known : dirs) {
      if (known == dir) return;
    }
    dirs.push_back(std::move(dir));
  };
  if (auto dir = env.get("FNM_DIR"); dir && !dir->empty() && dir->front() == '/') add(platform::path_from_utf8(*dir));
  if (auto data = env.get("XDG_DATA_HOME"); data && !data->empty() && data->front() == '/') {
    add(platform::path_from_utf8(*data) / "fnm");
  }
  add(home / ".local" / "share" / "fnm");
  add(home / ".fnm");
  return dirs;
}

std::optional<fs::path> fnm_default_bin(const fs::path& fnm_dir) {
  fs::path alias = fnm_dir / "aliases" / "default";
  // The alias folder holds bin directly, without the "installation" level found under
  // node-versions. The path through the alias is returned unresolved.
  if (has_runnable_node(alias / "bin")) return alias / "bin";
  auto highest = highest_matching(installed_versions(fnm_dir / "node-versions", "installation"), {});
  if (!highest) return std::nullopt;
  return *highest / "bin";
}

}  // namespace rz::cli
