// Folders that a process works in and a later process may clean up after it (npm's staging
// folders, the runtime's unpack folders): a file inside names the process that made it, so a
// folder left by a killed program is told apart from one whose program still runs.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace rz::platform {

inline constexpr const char* OWNER_FILE = ".razozuz-owner";
// How old a folder without a readable owner must be before it counts as left over (an earlier
// version of the program wrote none, and a folder is briefly without one while it is made).
inline constexpr std::chrono::hours UNOWNED_FOLDER_AGE{24};

// The owner file's text for `owner`, and the owner read back from such a text.
std::string owner_record(const ProcessIdentity& owner);
std::optional<ProcessIdentity> parse_owner_record(std::string_view text);

// Names this process as the owner of `dir`; false when the file could not be written.
bool write_owner_file(const std::filesystem::path& dir);

// Whether `dir`, a folder itself (never a link), was left by a program that no longer runs: its
// owner file (a small regular file, not read through a link) names a process that is gone, or
// it has no readable one and was last changed at least UNOWNED_FOLDER_AGE before `now`. An
// owner that runs, or cannot be told, keeps it.
bool left_by_ended_program(const std::filesystem::path& dir, std::filesystem::file_time_type now);

// `prefix` and six ASCII letters or digits: the name of a folder make_owned_folder makes.
bool is_owned_folder_name(std::string_view name, std::string_view prefix);

// A new folder with such a name inside `parent` (which exists), naming this process as its
// owner; nullopt when none could be made (a folder whose owner file failed is taken away).
std::optional<std::filesystem::path> make_owned_folder(const std::filesystem::path& parent, std::string_view prefix);

// Removes the folders directly inside `parent` with such a name that programs no longer running
// left (left_by_ended_program) and that `may_go`, when given, lets go. Links inside them are
// taken away, never followed; a folder that cannot be removed is left, and the rest still go.
void remove_left_over_folders(const std::filesystem::path& parent, std::string_view prefix,
                              std::filesystem::file_time_type now,
                              const std::function<bool(const std::filesystem::path&)>& may_go = nullptr);

}  // namespace rz::platform
