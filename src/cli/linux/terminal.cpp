// Linux: the tool runs under sh in the first terminal program found, and the PATH for later
// terminals is a marked block in every start-up file their shells read.
#include <map>

#include "cli/startup_files.h"
#include "cli/terminal.h"
#include "cli/terminal_os.h"
#include "platform/process.h"
#include "platform/temporary_files.h"

namespace rz::cli {

Status launch_terminal(const System& system, const TerminalLaunch& launch) {
  auto terminal = find_terminal(system);
  if (!terminal) return fail(NO_TERMINAL_MESSAGE);

  std::map<std::string, std::string> vars = platform::environment_variables();
  vars["PATH"] = launch.path;
  vars["RAZOZUZ_DIR"] = launch.folder.string();
  vars["RAZOZUZ_EXE"] = launch.exe.string();
  vars["RAZOZUZ_SCRIPT"] = launch.script;

  std::vector<std::string> args(terminal->run_flag.begin(), terminal->run_flag.end());
  args.insert(args.end(), {"sh", "-c", SH_TERMINAL_SCRIPT});
  // A session of its own: the terminal lives on after this program.
  if (!platform::spawn_detached({terminal->program, std::move(args), std::move(vars), std::nullopt})) {
    return fail(NO_TERMINAL_MESSAGE);
  }
  return ok();
}

Status add_to_user_path(const System& system, platform::SecureFs& fs, const std::filesystem::path& home,
                        const std::filesystem::path& bin) {
  // Every file a later terminal's shell reads gets the block; only then is the repair true. All
  // are read first, so a file that cannot take the block leaves every file as it was.
  struct Edit {
    std::filesystem::path target;
    std::string text;
  };
  std::vector<Edit> edits;
  for (const auto& file : shell_startup_files(system.env, home)) {
    auto target = startup_file_target(file);
    if (!target) return fail(fix_path_failed_message(bin));
    // A file its owner may not write was made read-only on purpose.
    auto info = fs.stat(*target);
    if (!info || (*info && platform::is_read_only(**info))) return fail(fix_path_failed_message(bin));
    auto current = fs.read_file(*target);
    if (!current) return fail(fix_path_failed_message(bin));
    std::string before = current->value_or("");
    std::string after = profile_with_path_block(before, bin);
    if (after != before) edits.push_back({*target, std::move(after)});
  }
  // A replaced file keeps its mode and owner: a start-up file may hold secrets of its own.
  for (const auto& edit : edits) {
    if (!platform::replace_keeping_access(fs, edit.target, edit.text)) return fail(fix_path_failed_message(bin));
  }
  return ok();
}

}  // namespace rz::cli
