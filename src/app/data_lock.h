// Locks in the program's data folder that keep two of our own processes (the window and
// razozuz-invoke, or two runs of either) from interleaving writes to the same files. The locks
// within one process stay where they are; these reach across processes.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/known_folders.h"
#include "platform/secure_fs.h"

namespace rz::app {

// How long a write waits for another process's write of the same files before giving up.
inline constexpr std::chrono::milliseconds DATA_LOCK_WAIT{15000};

// The lock file `name` in <local app data>/cc.razozuz.desktop, held while the handle lives. A
// lock still held after `wait` answers BUSY_MESSAGE; any other failure answers
// `failure_message`.
Result<std::unique_ptr<platform::FileLock>> lock_data(platform::SecureFs& fs, const platform::KnownFolders& folders,
                                                      std::string_view name, std::string_view failure_message,
                                                      std::chrono::milliseconds wait = DATA_LOCK_WAIT);

}  // namespace rz::app
