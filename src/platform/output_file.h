// The few file-system services the downloads need beyond std::filesystem: an installer file
// written at offsets, exclusive creation, the download security mark and the local-disk check.
// On Linux the mark is the extended attribute user.Zone.Identifier; on Windows, the file's
// Zone.Identifier stream.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace rz::platform {

// An open installer file. Writes go straight to their offsets (no buffering, no seek), so
// several threads may write different parts at once.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // A new file that must not exist yet, open for reading and writing.
  static std::expected<OutputFile, int> create_new(const std::filesystem::path& path);
  // The file opened for writing, created when missing, emptied.
  static std::expected<OutputFile, int> open_truncated(const std::filesystem::path& path);

  bool is_open() const { return fd_ >= 0; }
  // Writes all of `bytes` at `offset`; false (errno kept) on failure.
  bool write_at(std::uint64_t offset, std::string_view bytes) const;
  // Sets the file's length; the system's description of the error on failure.
  std::expected<void, std::string> set_length(std::uint64_t length) const;
  // Pushes written data to the file system; the system's description on failure.
  std::expected<void, std::string> flush() const;
  void close();

 private:
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The system's text for an errno value.
std::string system_error_text(int error);

// Whether the folder lies on a local file system (network shares and user-space mounts are
// refused, since the mark cannot be trusted there).
bool is_local_file_system(const std::filesystem::path& folder);

// Where the mark of `path` lives, as text ("<path>:Zone.Identifier"; on Linux only a name for
// the extended attribute, which is kept on the file itself).
std::string zone_identifier_path(const std::filesystem::path& path);

// Writes (creates or replaces) the mark's bytes on the file; never through a symbolic link.
bool write_zone_mark(const std::filesystem::path& path, std::string_view mark);
// The mark's bytes, or an error.
std::expected<std::string, int> read_zone_mark(const std::filesystem::path& path);
// Whether the file system of `path` keeps the mark at all. On Linux one without extended
// attributes (ramfs, some network and FUSE file systems) keeps none; on Windows the answer is
// always yes, since there a mark that cannot be kept is a failure of its own.
bool keeps_zone_marks(const std::filesystem::path& path);

// Moves a file to a path that must not exist yet.
bool move_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace rz::platform
