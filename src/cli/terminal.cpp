#include "cli/terminal.h"

#include <cstring>
#include <map>

#include "cli/entry.h"
#include "cli/messages.h"
#include "cli/package.h"
#include "cli/probe.h"
#include "cli/terminal_os.h"
#include "core/text.h"
#include "platform/path_text.h"
#include "platform/process.h"

namespace rz::cli {

const char* const POWERSHELL_TERMINAL_SCRIPT =
    "Set-Location -LiteralPath $env:RAZOZUZ_DIR -ErrorAction Stop\n"
    "            if ($env:RAZOZUZ_SCRIPT) { & $env:RAZOZUZ_EXE $env:RAZOZUZ_SCRIPT } else { & $env:RAZOZUZ_EXE }";

// The user Path is read as it is stored, its %VAR% references unexpanded, and written back with
// its own value kind (an expandable one stays expandable), so the references survive; a new
// value is plain text. Clearing a variable nobody has tells running programs that the
// environment changed, as the Environment class does when it writes.
const char* const POWERSHELL_PATH_SCRIPT =
    "$ErrorActionPreference = 'Stop'\n"
    "            $k = [Microsoft.Win32.Registry]::CurrentUser.CreateSubKey('Environment')\n"
    "            $p = [string]$k.GetValue('Path', '', "
    "[Microsoft.Win32.RegistryValueOptions]::DoNotExpandEnvironmentNames)\n"
    "            if (($p -split ';') -notcontains $env:RAZOZUZ_BIN) {\n"
    "                $kind = if ($k.GetValueNames() -contains 'Path') { $k.GetValueKind('Path') } else { 'String' }\n"
    "                $k.SetValue('Path', (@($p.TrimEnd(';'), $env:RAZOZUZ_BIN) -join ';').TrimStart(';'), $kind)\n"
    "                [Environment]::SetEnvironmentVariable('RAZOZUZ_PATH_CHANGED', $null, 'User')\n"
    "            }\n"
    "            $k.Close()";

// Changes to the project folder (stopping there when it cannot), runs the tool, and leaves an
// interactive shell open afterwards in every case.
const char* const SH_TERMINAL_SCRIPT =
    "cd -- \"$RAZOZUZ_DIR\" || { printf '%s\\n' \"无法进入项目文件夹\"; exec \"${SHELL:-/bin/sh}\"; }\n"
    "if [ -n \"$RAZOZUZ_SCRIPT\" ]; then \"$RAZOZUZ_EXE\" \"$RAZOZUZ_SCRIPT\"; else \"$RAZOZUZ_EXE\"; fi\n"
    "exec \"${SHELL:-/bin/sh}\"";

namespace {

constexpr const char* BLOCK_START = "# >>> Razozuz: npm commands on PATH >>>";
constexpr const char* BLOCK_END = "# <<< Razozuz: npm commands on PATH <<<";

std::optional<std::filesystem::path> on_path(const System& system, const std::string& name) {
  if (name.find('/') != std::string::npos) {
    if (auto named = platform::path_from_utf8(name); platform::is_executable(named)) return named;
    return std::nullopt;
  }
  for (const auto& dir : path_entries(system.layout, system.env.get("PATH").value_or(""))) {
    auto candidate = dir / platform::path_from_utf8(name);
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec) && platform::is_executable(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<std::string> run_flag_for(const std::string& name) {
  if (name == "gnome-terminal" || name == "kgx" || name == "ptyxis" || name == "kitty" || name == "wezterm") {
    return {"--"};
  }
  // Their "-e" takes one command-line string; "-x" runs the remaining arguments as they are.
  if (name == "xfce4-terminal" || name == "mate-terminal") return {"-x"};
  return {"-e"};
}

// Single-quoted for sh.
std::string sh_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

}  // namespace

std::optional<TerminalProgram> find_terminal(const System& system) {
  std::vector<std::string> names;
  if (auto chosen = system.env.get("TERMINAL"); chosen && !chosen->empty()) names.push_back(*chosen);
  for (const char* name : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "kgx", "mate-terminal",
                           "lxterminal", "tilix", "kitty", "alacritty", "xterm"}) {
    names.emplace_back(name);
  }
  for (const auto& name : names) {
    if (auto program = on_path(system, name)) {
      return TerminalProgram{*program,
                             run_flag_for(platform::utf8_from_path(platform::path_from_utf8(name).filename()))};
    }
  }
  return std::nullopt;
}

bool unsafe_for_terminal(std::string_view text) {
  auto code_points = decode_utf8(text);
  if (!code_points) return true;
  for (char32_t c : *code_points) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

Status open_cli_terminal(const System& system, const catalog::AppId& id, const std::filesystem::path& folder) {
  CliPackage package = RZ_TRY(cli_package(id));
  std::error_code ec;
  if (!platform::path_is_absolute(folder) || !std::filesystem::is_directory(folder, ec))
    return fail(CHOOSE_EXISTING_FOLDER_MESSAGE);
  SearchPaths paths = RZ_TRY(search_paths(system));
  auto hits = find_commands(system, paths, package.bin);
  if (hits.empty()) return fail(COMMAND_NOT_INSTALLED_MESSAGE);
  const bool builtin_tool = id.builtin() && id.route() == catalog::InstallRoute::Npm;
  if (!builtin_tool && install_source(system, hits.front(), id) != "npm") {
    return fail(LAUNCH_THROUGH_ORIGIN_MESSAGE);
  }
  if (unsafe_for_terminal(platform::utf8_from_path(folder)) ||
      unsafe_for_terminal(platform::utf8_from_path(hits.front()))) {
    return fail(UNSAFE_FOR_TERMINAL_MESSAGE);
  }
  return open_terminal(system, paths, hits.front(), folder);
}

Status open_terminal(const System& system, const SearchPaths& paths, const std::filesystem::path& command,
                     const std::filesystem::path& folder) {
  CommandEntry entry = RZ_TRY(resolve_entry(system, paths, command));
  auto joined = system.layout.join_path(paths.dirs);
  if (!joined) return fail(BAD_PATH_ENTRY_MESSAGE);
  return launch_terminal(
      system, TerminalLaunch{folder, entry.exe, entry.script ? platform::utf8_from_path(*entry.script) : "", *joined});
}

std::string profile_with_path_block(std::string_view profile, const std::filesystem::path& bin) {
  if (profile.find(BLOCK_START) != std::string_view::npos) return std::string(profile);
  // Always "\n", also in a profile written with "\r\n": sh reads a carriage return as part of
  // the last word of a line, and "esac\r" would break the block.
  const std::string newline = "\n";
  std::string out(profile);
  if (!out.empty() && out.back() != '\n') out += newline;
  const std::string dir = sh_quote(platform::utf8_from_path(bin));
  out += std::string(BLOCK_START) + newline;
  out += "case \":$PATH:\" in *:" + dir + ":*) ;; *) PATH=" + dir + ":\"$PATH\"; export PATH ;; esac" + newline;
  out += std::string(BLOCK_END) + newline;
  return out;
}

std::string fix_path_failed_message(const std::filesystem::path& bin) {
  return PATH_FAILED_PREFIX + platform::utf8_from_path(bin) + PATH_FAILED_SUFFIX;
}

Status fix_user_path(const System& system, platform::SecureFs& fs) {
  auto home = system.folders.profile();
  if (!home) return fail(NO_PROFILE_MESSAGE);
  RZ_CHECK(add_to_user_path(system, fs, *home, npm_bin_dir(system, *home)));
  path_fixed().store(true);
  return ok();
}

}  // namespace rz::cli
