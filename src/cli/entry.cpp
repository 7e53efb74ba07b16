#include "cli/entry.h"

#include <fstream>
#include <sstream>

#include "cli/messages.h"
#include "cli/package.h"
#include "core/text.h"
#include "platform/path_text.h"

namespace rz::cli {
namespace {

std::optional<Json> read_package_json(const path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  Json document = Json::parse(text.str(), nullptr, false);
  if (document.is_discarded()) return std::nullopt;
  return document;
}

}  // namespace

Result<path> install_dir_of(const path& command) {
  if (!command.has_parent_path() || command.parent_path() == command) {
    return fail(NPM_PREFIX_UNKNOWN_MESSAGE);
  }
  // The folder as it really is: a command found through a linked folder (~/bin -> ~/.local/bin)
  // belongs to the prefix around the folder the link names, not around the link. When that
  // cannot be told, nothing may be guessed from the spelling.
  std::error_code ec;
  path real = std::filesystem::canonical(command.parent_path(), ec);
  if (ec || !real.has_parent_path() || real.parent_path() == real) return fail(NPM_PREFIX_UNKNOWN_MESSAGE);
  return real;
}

std::optional<std::string> package_bin(const Json& document, std::string_view command_name) {
  if (!document.is_object()) return std::nullopt;
  auto bin = document.find("bin");
  if (bin == document.end()) return std::nullopt;
  if (bin->is_string()) return bin->get<std::string>();
  if (bin->is_object()) {
    auto member = bin->find(std::string(command_name));
    if (member != bin->end() && member->is_string()) return member->get<std::string>();
  }
  return std::nullopt;
}

bool escapes_package_dir(std::string_view entry) {
  if (entry.empty()) return false;
  if (entry[0] == '/' || entry[0] == '\\') return true;
  if (entry.size() >= 2 && entry[1] == ':') return true;  // a drive
  std::size_t start = 0;
  while (start <= entry.size()) {
    auto end = entry.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = entry.size();
    if (entry.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

Result<CommandEntry> resolve_entry(const System& system, const SearchPaths& paths, const path& command) {
  const NpmLayout& layout = system.layout;
  // A command that is not npm's shim is started as it is.
  if (!layout.is_shim(command)) return CommandEntry{command, std::nullopt};

  std::string name = platform::utf8_from_path(command.stem());
  if (layout.command_suffixes().front().empty()) name = platform::utf8_from_path(command.filename());
  if (!is_valid_utf8(name)) return fail(INVALID_COMMAND_MESSAGE);

  std::string package;
  if (const catalog::BuiltinTraits* builtin = catalog::builtin_with_command(name);
      builtin && builtin->route == catalog::InstallRoute::Npm) {
    package = builtin->package;
  } else if (name == "npm") {
    package = "npm";
  } else {
    auto found = package_for_bin(name);
    if (!found) return fail(UNKNOWN_COMMAND_MESSAGE);
    package = *found;
  }
  if (name != "npm" && !layout.is_npm_shim(command, package)) return fail(COMMAND_ORIGIN_UNKNOWN_MESSAGE);

  path bin_dir = RZ_TRY(install_dir_of(command));
  auto prefix = layout.prefix_of_bin_dir(bin_dir);
  if (!prefix) return fail(NPM_PREFIX_UNKNOWN_MESSAGE);
  path package_dir = layout.modules_dir(*prefix) / platform::path_from_utf8(package);

  auto document = read_package_json(package_dir / "package.json");
  if (!document) return fail(NO_PACKAGE_CONFIG_MESSAGE);
  auto entry = package_bin(*document, name);
  if (!entry) return fail(ENTRY_UNKNOWN_MESSAGE);
  if (escapes_package_dir(*entry)) return fail(ENTRY_OUTSIDE_PACKAGE_MESSAGE);

  path target = package_dir / platform::path_from_utf8(*entry);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(target, ec)) return fail(NPM_COMMAND_MISSING_MESSAGE);
  if (layout.is_native_program(target)) return CommandEntry{target, std::nullopt};

  for (const auto& node : find_commands(system, paths, "node")) {
    if (layout.command_suffixes().front().empty() || node.extension() == ".exe") {
      return CommandEntry{node, target};
    }
  }
  return fail(NODE_NOT_FOUND_MESSAGE);
}

Result<Process> entry_command(const System& system, const SearchPaths& paths, const path& command) {
  CommandEntry entry = RZ_TRY(resolve_entry(system, paths, command));
  Process process;
  process.program = entry.exe;
  if (entry.script) process.args.push_back(entry.script->string());
  return process;
}

Result<Process> command_for(const System& system, const SearchPaths& paths, const path& command) {
  Process process = RZ_TRY(entry_command(system, paths, command));
  auto joined = system.layout.join_path(paths.dirs);
  if (!joined) return fail(BAD_PATH_ENTRY_MESSAGE);
  process.env["PATH"] = *joined;
  process.cwd = paths.home;
  return process;
}

}  // namespace rz::cli
