#include "support/file_state.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace rz::test {

void make_read_only(const std::filesystem::path& path) { ::chmod(path.c_str(), 0444); }

void make_loose(const std::filesystem::path& path) { ::chmod(path.c_str(), 0644); }

std::optional<bool> is_owner_only(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return (st.st_mode & 07777) == (S_ISDIR(st.st_mode) ? 0700u : 0600u);
}

bool make_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  return !ec;
}

bool make_special_file(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool make_socket_file(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string text = path.native();
  if (text.size() >= sizeof addr.sun_path) return false;
  std::copy(text.begin(), text.end(), addr.sun_path);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (sock < 0) return false;
  const bool bound = ::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(sock);
  return bound;
}

void remove_zone_mark(const std::filesystem::path& path) { ::lremovexattr(path.c_str(), "user.Zone.Identifier"); }

void set_modified_time(const std::filesystem::path& path, std::filesystem::file_time_type time) {
  std::filesystem::last_write_time(path, time);
}

bool under_wine() { return false; }

AsciiTempFolder::AsciiTempFolder() = default;
AsciiTempFolder::~AsciiTempFolder() = default;

}  // namespace rz::test
