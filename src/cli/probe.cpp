/*
 * Works out the state of one command-line tool: where it is, who installed it, its version, and
 * what to warn the user about. detect_cli builds the search folders and hands them to probe_cli,
 * which judges the first command found; further hits only add a warning and rule out an install.
 * Versions come from running the tool with "--version" and parsing its output. The process-wide
 * flag behind path_fixed changes which PATH warning a command in npm's user folder gets.
 */
#include "cli/probe.h"

#include <chrono>

#include "cli/entry.h"
#include "cli/messages.h"
#include "cli/package.h"
#include "cli/runner.h"
#include "core/text.h"
#include "platform/path_text.h"

namespace rz::cli {
namespace {

// The limit is for each run. A Node.js probe can run node and then npm, so its waits can add up to
// 16 seconds.
constexpr auto VERSION_TIMEOUT = std::chrono::seconds(8);

// Matched as parts of a path with forward slashes. The slashes at both ends keep a folder such as
// "mynvm" from matching, which is also why "/.nvm/" and "/nvm/" are separate entries.
const char* const MANAGER_MARKERS[] = {"/.nvm/", "/.version-fox/", "/.volta/", "/.asdf/",           "/.fnm/",
                                       "/mise/", "/nvm/",          "/scoop/",  "/.local/share/fnm/"};

std::string slashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

// An absent value becomes JSON null, so the key is still present in the object.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

bool folder_is_npm_bin(const System& system, const path& command, const path& home) {
  // A bare file name has no parent, and a root is its own parent; neither lies in a command
  // folder.
  if (!command.has_parent_path() || command.parent_path() == command) return false;
  return same_dir(command.parent_path(), npm_bin_dir(system, home));
}

}  // namespace

Json to_json(const CliStatus& status) {
  Json out = Json::object();
  out["canInstall"] = status.can_install;
  out["needsPath"] = status.needs_path;
  out["npmVersion"] = optional_text(status.npm_version);
  out["path"] = optional_text(status.path);
  out["source"] = status.source;
  out["version"] = optional_text(status.version);
  out["warning"] = optional_text(status.warning);
  return out;
}

// One flag for the whole process, false at first and created on first use. It is returned by
// reference, so callers both read and set it here.
std::atomic<bool>& path_fixed() {
  static std::atomic<bool> fixed{false};
  return fixed;
}

// Tries the first three words and returns the first that parses. "v20.18.0" matches at once and
// "codex-cli 0.40.0" at the second word; a version in the fourth word is not seen.
std::optional<Semver> parse_tool_version(std::string_view text) {
  auto pieces_left = 3;
  std::size_t i = 0;
  auto code_points = decode_utf8(text);
  // Split at Unicode white space; fall back to ASCII splitting for text that is not UTF-8.
  std::vector<std::string> pieces;
  if (code_points) {
    std::string current;
    for (char32_t c : *code_points) {
      if (is_unicode_white_space(c)) {
        if (!current.empty()) pieces.push_back(std::move(current));
        // Moving leaves the string in an unspecified state, so it is cleared before it is filled
        // again.
        current.clear();
      } else {
        current += encode_utf8(c);
      }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
  } else {
    std::string current;
    for (char c : text) {
      if (c == ' ' || (c >= '\t' && c <= '\r')) {
        if (!current.empty()) pieces.push_back(std::move(current));
        current.clear();
      } else {
        current += c;
      }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
  }
  for (; i < pieces.size() && pieces_left > 0; ++i, --pieces_left) {
    std::string_view piece = pieces[i];
    while (!piece.empty() && piece.front() == 'v') piece.remove_prefix(1);
    if (auto version = parse_semver(piece)) return version;
  }
  return std::nullopt;
}

// The npm test comes first and uses the command as found: a global package under a version
// manager's Node.js counts as "npm", not "manager". The other tests use the resolved path, so a
// link in a common bin folder is traced to its Homebrew or manager folder. Anything left is
// "native".
std::string install_source(const System& system, const path& command, const catalog::AppId& id) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(command, ec);
  std::string text = slashes(platform::utf8_from_path(ec ? command : canonical));
  // Node.js skips the shim test, so its source is "brew", "manager" or "native".
  if (!id.is(catalog::Builtin::Node)) {
    if (auto package = cli_package(id); package && system.layout.is_npm_shim(command, package->package)) {
      return "npm";
    }
  }
  if (text.find("/Cellar/") != std::string::npos || text.find("/Caskroom/") != std::string::npos) return "brew";
  for (const char* marker : MANAGER_MARKERS) {
    if (text.find(marker) != std::string::npos) return "manager";
  }
  return "native";
}

// Looks in this one folder and returns the first suffix whose file npm installed; a file of the
// same name from another source is passed over.
std::optional<path> find_npm_command(const System& system, const path& dir, std::string_view bin,
                                     const catalog::AppId& id) {
  for (const auto& suffix : system.layout.command_suffixes()) {
    path candidate = dir / platform::path_from_utf8(std::string(bin) + suffix);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    if (install_source(system, candidate, id) == "npm") return candidate;
  }
  return std::nullopt;
}

// None covers a command that cannot be prepared, a failed run and output without a version alike.
std::optional<Semver> probe_version(const System& system, const SearchPaths& paths, const path& command,
                                    const std::atomic<bool>* cancel) {
  auto process = command_for(system, paths, command);
  if (!process) return std::nullopt;
  process->args.push_back("--version");
  // Stands in for a missing cancel flag. It is a local that outlives the call, so the runner can
  // read it throughout.
  const std::atomic<bool> never{false};
  auto output = run_command(*process, VERSION_TIMEOUT, cancel ? *cancel : never);
  if (!output) return std::nullopt;
  return parse_tool_version(*output);
}

// This and in_fixed_npm_dir split the same folder test by the flag, so at one value of the flag at
// most one of them is true.
bool needs_user_path(const System& system, const path& command, const path& home) {
  return !path_fixed().load() && folder_is_npm_bin(system, command, home);
}

bool in_fixed_npm_dir(const System& system, const path& command, const path& home) {
  return path_fixed().load() && folder_is_npm_bin(system, command, home);
}

Result<CliStatus> probe_cli(const System& system, const catalog::AppId& id, const SearchPaths& paths,
                            const std::atomic<bool>* cancel) {
  const bool node = id.is(catalog::Builtin::Node);
  std::string name(catalog::traits(catalog::Builtin::Node).command);
  if (!node) name = RZ_TRY(cli_package(id)).bin;

  auto hits = find_commands(system, paths, name);
  CliStatus status;
  // A tool that is not found is a successful result with an empty status, not a failure.
  if (hits.empty()) return status;

  const path& command = hits.front();
  status.source = install_source(system, command, id);
  std::optional<Semver> version;
  // The built-in tools and the runtime are asked for their version wherever they came from.
  if (status.source == "npm" || (id.builtin() && !id.builtin()->command.empty())) {
    version = probe_version(system, paths, command, cancel);
  }

  std::string warning;
  // The texts are joined without a separator, so the order of these steps is the order the user
  // reads.
  if (hits.size() >= 2) warning += MANY_INSTALLS_WARNING;
  if (!version) warning += NO_VERSION_WARNING;
  if (!node) {
    if (status.source != "npm") warning += OTHER_SOURCE_WARNING;
  } else {
    auto npm_hits = find_commands(system, paths, "npm");
    std::optional<Semver> npm_version;
    if (!npm_hits.empty()) npm_version = probe_version(system, paths, npm_hits.front(), cancel);
    if (npm_version) status.npm_version = to_string(*npm_version);
    else warning += NO_NPM_WARNING;
    // 17.9.1 gets the warning and 18.0.0 does not.
    if (version && version->major <= 17) warning += OLD_NODE_WARNING;
  }

  bool on_path = false;
  if (command.has_parent_path()) {
    // Only the entries from PATH count. With 5 of them and 7 folders in all, indexes 0 to 4 are
    // compared, so a command found in a known folder is not taken for one on PATH.
    for (std::size_t i = 0; i < paths.path_count && i < paths.dirs.size(); ++i) {
      if (same_dir(command.parent_path(), paths.dirs[i])) {
        on_path = true;
        break;
      }
    }
  }
  if (!on_path) {
    // Off PATH there are three outcomes: npm's user folder before the repair asks for it, the same
    // folder after the repair stays silent, and any other folder gets the general hint.
    if (needs_user_path(system, command, paths.home)) {
      warning += ADD_COMMAND_FOLDER_WARNING;
      status.needs_path = true;
    } else if (!in_fixed_npm_dir(system, command, paths.home)) {
      warning += CHECK_PATH_WARNING;
    }
  }

  // Two hits rule out an install even if both are from npm. Node.js qualifies only as "native",
  // since Homebrew or a version manager would have to update its own copy.
  status.can_install = hits.size() == 1 && (status.source == "npm" || (node && status.source == "native"));
  if (version) status.version = to_string(*version);
  // The text goes into JSON, so it is made valid UTF-8 and may differ from the real file name.
  status.path = lossy_utf8(platform::utf8_from_path(command));
  if (!warning.empty()) status.warning = warning;
  return status;
}

// Fails when the user's home folder is unknown, before any command is looked for.
Result<CliStatus> detect_cli(const System& system, const catalog::AppId& id, const std::atomic<bool>* cancel) {
  SearchPaths paths = RZ_TRY(search_paths(system));
  return probe_cli(system, id, paths, cancel);
}

}  // namespace rz::cli
