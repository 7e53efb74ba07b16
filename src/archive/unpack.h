// Unpacking of release and runtime archives (.tar.xz) into a folder of their own, refusing any
// entry that could land outside it.
#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <string>

namespace rz::archive {

enum class ArchiveErrorKind {
  Unsafe,     // an entry would land outside the folder, or is of a kind that is never unpacked
  Corrupt,    // not a well-formed xz stream or tar archive
  Io,         // reading the archive or writing the folder failed
  Cancelled,  // the cancel flag was raised
};

struct ArchiveError {
  ArchiveErrorKind kind;
  std::string detail;  // for logs: which entry and why; callers choose the user's message
};

using ArchiveResult = std::expected<void, ArchiveError>;

// Unpacks a tar.xz archive into `dest`, a new folder that it creates (its parent is created
// when missing; an existing `dest` is refused). Refuses absolute names, ".." components,
// backslashes, links or hard links whose target leaves `dest` (or passes through another link
// of the archive), entries below a link, duplicate names, and anything but regular files,
// folders and such in-tree links. Nothing is ever written outside `dest`; links are made only
// after every file is written, so no write goes through one. Files get 0644, or 0755 when the
// archive gives them the owner-execute bit; folders 0755. On any failure `dest` is removed
// with everything in it. `cancel` is polled between blocks.
ArchiveResult unpack_tar_xz(const std::filesystem::path& archive, const std::filesystem::path& dest,
                            const std::atomic<bool>* cancel = nullptr);

// Whether every symbolic link below `root` names, read from its own folder, a place inside
// `root` (`root` itself included). A link that stays inside an unpacked archive may still leave
// the one folder of it that is kept on its own. Links are read as text, never followed: the
// unpacking makes none that passes through another.
bool links_stay_inside(const std::filesystem::path& root);

}  // namespace rz::archive
