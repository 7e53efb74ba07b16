// The Node.js runtime where the system has no installer for it: the checked release archive is
// unpacked into a folder of its own under the program's runtimes folder, the `current` link is
// switched to it in one rename, and the user's command folder gets node, npm and npx links
// through `current`. The previous runtime folder is removed only after the switch.
//
// The archive is unpacked inside a ".unpack-XXXXXX" folder that names its owner process
// (platform/owner_file.h), so the folder of a program killed while unpacking is taken away
// later: by the next install and by the start-up sweep, never while its program runs.
#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"

namespace rz::desktop {

inline constexpr const char* NODE_COMMANDS[] = {"node", "npm", "npx"};

struct RuntimePlace {
  std::filesystem::path runtimes_dir;  // <local data>/cc.razozuz.desktop/runtimes
  std::filesystem::path command_dir;   // the user's command folder (~/.local/bin)
};

// <local app data>/cc.razozuz.desktop/runtimes.
std::filesystem::path runtimes_dir_under(const std::filesystem::path& local_app_data);

// The runtime folder's name for an archive address: its file name without ".tar.xz"
// ("node-v22.12.0-linux-x64"), or "node" when the address names no such file.
std::string runtime_folder_name(std::string_view url);

// The first of node, npm and npx in the command folder that this program did not make:
// anything standing there but a link through the runtimes folder's `current`. Such a command of
// the user's own is never replaced, so the runtime cannot be installed while it is there.
std::optional<std::filesystem::path> foreign_command(const RuntimePlace& place);

// The message that names it.
std::string foreign_command_message(const std::filesystem::path& command);

// Whether a command found on the system (its canonical form) is one of the runtime's.
bool is_runtime_command(const RuntimePlace& place, const std::filesystem::path& command);

// Unpacks and switches. An archive with an entry that would leave its folder, a link that leaves
// the runtime's own folder, or without bin/node, is refused with the verification message and
// leaves nothing behind; so is a command of the user's own (its message).
Status install_node_runtime(const std::filesystem::path& archive, const std::string& folder_name,
                            const RuntimePlace& place, const std::atomic<bool>& cancel);

// Removes the unpack folders in `runtimes_dir` left by programs that no longer run.
void remove_left_over_unpacks(const std::filesystem::path& runtimes_dir,
                              std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// The start-up sweep of the runtimes folder under <local app data>.
void sweep_runtimes_at_startup(const std::optional<std::filesystem::path>& local_app_data);

}  // namespace rz::desktop
