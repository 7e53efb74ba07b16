// The Node.js runtime where the system has no installer for it: the checked release archive is
// unpacked into a folder of its own under the program's runtimes folder, the `current` link is
// switched to it in one rename, and the user's command folder gets node, npm and npx links
// through `current`. The previous runtime folder is removed only after the switch.
#pragma once

#include <atomic>
#include <filesystem>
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

// Unpacks and switches. An archive with an entry that would leave its folder, or without
// bin/node, is refused with the verification message and leaves nothing behind.
Status install_node_runtime(const std::filesystem::path& archive, const std::string& folder_name,
                            const RuntimePlace& place, const std::atomic<bool>& cancel);

}  // namespace rz::desktop
