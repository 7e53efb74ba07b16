// Opening a command-line tool in the user's terminal, and adding the npm command folder to the
// user's PATH for terminals opened later. Values reach the terminal only through environment
// variables; the script texts are fixed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ids.h"
#include "cli/messages.h"
#include "cli/paths.h"
#include "core/result.h"
#include "platform/secure_fs.h"

namespace rz::cli {

// The Windows texts, byte for byte, for the Windows build.
extern const char* const POWERSHELL_TERMINAL_SCRIPT;
extern const char* const POWERSHELL_PATH_SCRIPT;

// The sh text the Linux terminal runs, with RAZOZUZ_DIR, RAZOZUZ_EXE and RAZOZUZ_SCRIPT.
extern const char* const SH_TERMINAL_SCRIPT;

// How a terminal program is asked to run a command: its arguments before "sh -c TEXT".
struct TerminalProgram {
  std::filesystem::path program;
  std::vector<std::string> run_flag;  // e.g. {"-e"} or {"--"}
};

// The terminal to use: $TERMINAL, x-terminal-emulator, then the common ones on PATH.
std::optional<TerminalProgram> find_terminal(const System& system);

Status open_cli_terminal(const System& system, const catalog::AppId& id, const std::filesystem::path& folder);
Status open_terminal(const System& system, const SearchPaths& paths, const std::filesystem::path& command,
                     const std::filesystem::path& folder);

// Whether the text holds a character the terminal cannot safely be handed: not UTF-8, below
// U+0020 or from U+007F to U+009F.
bool unsafe_for_terminal(std::string_view text);

// ~/.profile with the marked block that puts `bin` on PATH (unchanged when it is there).
std::string profile_with_path_block(std::string_view profile, const std::filesystem::path& bin);

// Adds the npm command folder to PATH for terminals opened later (the block goes into every
// start-up file their shells read); sets `path_fixed` only once all of them hold it.
Status fix_user_path(const System& system, platform::SecureFs& fs);
std::string fix_path_failed_message(const std::filesystem::path& bin);

}  // namespace rz::cli
