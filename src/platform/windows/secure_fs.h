// SecureFs on Windows: name-surrogate reparse points (symbolic links, junctions) are never
// followed and count as links; owner-only files and folders get a protected access list for the
// owner alone; temporary files (".tmp" and six random letters or digits) are created new with
// it, flushed, and moved into place with MoveFileExW (replace, write-through) as the commit
// point.
#pragma once

#include <cstdint>

#include "platform/secure_fs.h"

namespace rz::platform {

class WindowsSecureFs final : public SecureFs {
 public:
  FsResult<std::optional<FileInfo>> stat(const std::filesystem::path& path) override;
  FsResult<std::optional<std::string>> read_file(const std::filesystem::path& path) override;
  FsResult<void> create_directories(const std::filesystem::path& path, FileMode mode) override;
  FsResult<void> replace_file(const std::filesystem::path& path, std::string_view bytes, FileMode mode) override;
  FsResult<void> remove_file(const std::filesystem::path& path) override;
  FsResult<void> move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  FsResult<void> move_replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  FsResult<void> write_new_file(const std::filesystem::path& path, std::string_view bytes, FileMode mode) override;
  // The volume serial number, file index, change time (the last write where the file system
  // keeps none) and size, read on a handle to the file itself.
  FsResult<std::optional<FileVersion>> file_version(const std::filesystem::path& path) override;
  FsResult<void> move_replace_if_unchanged(const std::filesystem::path& from, const std::filesystem::path& to,
                                           const FileVersion& seen) override;
  FsResult<void> remove_empty_folder(const std::filesystem::path& path) override;
  // Opened for reading while sharing nothing: that fails with a sharing violation exactly when
  // another handle has the file open for its data or for deleting it.
  FsResult<bool> held_open(const std::filesystem::path& path) override;
  // LockFileEx on the first byte of the file, taken without waiting and tried again until the
  // wait is over; the file is opened as itself, never through a reparse point.
  FsResult<std::unique_ptr<FileLock>> lock_file(const std::filesystem::path& path,
                                                std::chrono::milliseconds wait) override;
};

// The bit of a reparse tag that marks a name surrogate (IsReparseTagNameSurrogate).
inline constexpr std::uint32_t NAME_SURROGATE_TAG_BIT = 0x20000000u;

// What an entry is from its attributes and, for a reparse point, its tag: a name surrogate
// (symbolic link, junction) stands for another path and is a link; any other reparse point
// (deduplicated or cloud files, say) is the file or folder itself; a device is special.
EntryKind entry_kind(std::uint32_t attributes, std::uint32_t reparse_tag);

// The SDDL of the owner-only access list of a file or a folder.
std::string owner_only_sddl(bool folder);

}  // namespace rz::platform
