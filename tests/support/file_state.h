// What the storage tests set up and read back about a file beyond its bytes (read-only, owner
// only, links and special files), on the system the tests run on. Where the system (or wine
// standing in for it) cannot make or tell a thing, the helper says so and the test skips that
// step with the reason.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace rz::test {

// Takes the owner's write permission away (Linux: mode 0444; Windows: the read-only attribute).
void make_read_only(const std::filesystem::path& path);

// Gives the file a loose access (Linux: mode 0644; Windows: an access list that lets everyone
// read), so that a test sees the program make it owner-only again.
void make_loose(const std::filesystem::path& path);

// Whether only the owner may use the file (Linux: mode 0600, folders 0700; Windows: a protected
// list with the one owner-rights entry); absent where that cannot be read back (wine reads back
// no access list it was given).
std::optional<bool> is_owner_only(const std::filesystem::path& path);

// Makes a symbolic link at `link` to `target`; false where the system makes none (wine answers
// success and makes nothing).
bool make_link(const std::filesystem::path& target, const std::filesystem::path& link);

// Makes a special file (a FIFO) at the path; false where there is no such thing.
bool make_special_file(const std::filesystem::path& path);

// Makes a socket file at the path (bound and closed again: the file stays); false where there is
// no such thing.
bool make_socket_file(const std::filesystem::path& path);

// Sets the time the file or folder was last modified (std::filesystem cannot set a folder's time
// on Windows).
void set_modified_time(const std::filesystem::path& path, std::filesystem::file_time_type time);

// Takes the download mark off the file (Linux: its extended attribute; Windows: its
// Zone.Identifier stream).
void remove_zone_mark(const std::filesystem::path& path);

// Whether the tests run under wine rather than on Windows or Linux.
bool under_wine();

// Wine keeps the owner-only access list of a file the program wrote as Unix mode 000 (it does not
// map the owner-rights entry to the owner's bits) and then reports the file read-only, which the
// program refuses to write over. Real Windows never sets that attribute from an access list, so
// under wine the tests clear it after each write of the program (no byte changes), and the next
// write meets the file as it would there. Nothing elsewhere.
void undo_wine_read_only(const std::filesystem::path& file);
// The same for every regular file directly in the folder.
void undo_wine_read_only_in(const std::filesystem::path& folder);

// While it lives, the temporary folder of this process is a folder with an ASCII name on Windows:
// GoogleTest names the file that catches a death test's output in the ANSI code page, which
// cannot name a folder below a profile named in Chinese. Nothing on Linux.
class AsciiTempFolder {
 public:
  AsciiTempFolder();
  ~AsciiTempFolder();
  AsciiTempFolder(const AsciiTempFolder&) = delete;
  AsciiTempFolder& operator=(const AsciiTempFolder&) = delete;

 private:
  std::optional<std::string> tmp_, temp_;
};

}  // namespace rz::test
