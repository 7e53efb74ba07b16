#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace rz::platform {
namespace {

constexpr std::string_view MAGIC = "RZSI";
constexpr std::size_t MAX_MESSAGE = 1 << 20;
constexpr std::uint32_t MAX_ARGS = 1024;
constexpr const char* LOCK_NAME = "instance.lock";
constexpr const char* SOCKET_NAME = "instance.sock";

void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool get_u32(std::string_view& in, std::uint32_t& value) {
  if (in.size() < 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

bool get_bytes(std::string_view& in, std::string& out) {
  std::uint32_t size = 0;
  if (!get_u32(in, size) || in.size() < size) return false;
  out.assign(in.substr(0, size));
  in.remove_prefix(size);
  return true;
}

std::string error_text(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

Result<sockaddr_un> socket_address(const std::filesystem::path& dir) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = (dir / SOCKET_NAME).string();
  if (path.size() >= sizeof(address.sun_path)) return fail("socket path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

void set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads until the peer closes its side, at most `limit` bytes.
std::optional<std::string> read_all(int fd, std::size_t limit) {
  std::string data;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return data;
    data.append(buffer, static_cast<std::size_t>(n));
    if (data.size() > limit) return std::nullopt;
  }
}

}  // namespace

UserId current_user_id() { return ::geteuid(); }

std::filesystem::path single_instance_dir(const std::optional<std::string>& xdg_runtime_dir, UserId uid) {
  if (xdg_runtime_dir && !xdg_runtime_dir->empty() && (*xdg_runtime_dir)[0] == '/') {
    return std::filesystem::path(*xdg_runtime_dir) / "cc.razozuz.desktop";
  }
  return std::filesystem::path("/tmp") / ("cc.razozuz.desktop-" + std::to_string(uid));
}

Status prepare_private_dir(const std::filesystem::path& dir, UserId uid) {
  if (::mkdir(dir.c_str(), 0700) == 0) {
    // The umask may have taken bits away; the folder is ours, so set them exactly.
    if (::chmod(dir.c_str(), 0700) != 0) return fail(error_text("chmod " + dir.string()));
  } else if (errno != EEXIST) {
    return fail(error_text("mkdir " + dir.string()));
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return fail(error_text("lstat " + dir.string()));
  if (!S_ISDIR(st.st_mode)) return fail(dir.string() + " is not a folder");
  if (st.st_uid != uid) return fail(dir.string() + " belongs to another user");
  if ((st.st_mode & 07777) != 0700) return fail(dir.string() + " is open to other users");
  return ok();
}

std::string encode_forwarded(const Forwarded& message) {
  std::string out(MAGIC);
  put_u32(out, static_cast<std::uint32_t>(message.args.size()));
  for (const auto& arg : message.args) {
    put_u32(out, static_cast<std::uint32_t>(arg.size()));
    out += arg;
  }
  put_u32(out, static_cast<std::uint32_t>(message.cwd.size()));
  out += message.cwd;
  return out;
}

std::optional<Forwarded> decode_forwarded(std::string_view bytes) {
  if (bytes.size() > MAX_MESSAGE || !bytes.starts_with(MAGIC)) return std::nullopt;
  bytes.remove_prefix(MAGIC.size());
  std::uint32_t count = 0;
  if (!get_u32(bytes, count) || count > MAX_ARGS) return std::nullopt;
  Forwarded message;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string arg;
    if (!get_bytes(bytes, arg)) return std::nullopt;
    message.args.push_back(std::move(arg));
  }
  if (!get_bytes(bytes, message.cwd) || !bytes.empty()) return std::nullopt;
  return message;
}

SingleInstance::~SingleInstance() {
  if (listen_fd_ >= 0) {
    ::shutdown(listen_fd_, SHUT_RDWR);
  }
  if (listener_.joinable()) listener_.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

Result<SingleInstance::Role> SingleInstance::start(const Forwarded& mine, Callback on_second) {
  std::string lock_path = (dir_ / LOCK_NAME).string();
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) return fail(error_text("open " + lock_path));
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) {
    RZ_CHECK(listen(std::move(on_second)));
    return Role::Primary;
  }
  if (errno != EWOULDBLOCK) return fail(error_text("flock " + lock_path));
  ::close(lock_fd_);
  lock_fd_ = -1;
  RZ_CHECK(forward(mine));
  return Role::Secondary;
}

Status SingleInstance::listen(Callback on_second) {
  auto address = RZ_TRY(socket_address(dir_));
  ::unlink(address.sun_path);  // left by an earlier run that ended without cleaning up
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return fail(error_text("socket"));
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    return fail(error_text(std::string("bind ") + address.sun_path));
  }
  if (::listen(listen_fd_, 8) != 0) return fail(error_text("listen"));
  int fd = listen_fd_;
  listener_ = std::thread([fd, on_second = std::move(on_second)] {
    for (;;) {
      int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // the socket was shut down
      }
      ucred peer{};
      socklen_t size = sizeof peer;
      bool same_user = ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
      std::optional<Forwarded> message;
      if (same_user) {
        set_timeout(client, SO_RCVTIMEO, std::chrono::seconds(2));
        if (auto bytes = read_all(client, MAX_MESSAGE)) message = decode_forwarded(*bytes);
      }
      if (message) write_all(client, "k");
      ::close(client);
      if (message) on_second(std::move(*message));
    }
  });
  return ok();
}

Status SingleInstance::forward(const Forwarded& mine) {
  auto address = RZ_TRY(socket_address(dir_));
  // The first start may hold the lock a moment before its socket is up.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(error_text("socket"));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      set_timeout(fd, SO_RCVTIMEO, std::chrono::seconds(5));
      set_timeout(fd, SO_SNDTIMEO, std::chrono::seconds(5));
      bool sent = write_all(fd, encode_forwarded(mine)) && ::shutdown(fd, SHUT_WR) == 0;
      char ack = 0;
      bool acknowledged = sent && ::recv(fd, &ack, 1, 0) == 1 && ack == 'k';
      ::close(fd);
      if (!acknowledged) return fail("the running instance did not take the arguments");
      return ok();
    }
    int error = errno;
    ::close(fd);
    if ((error != ECONNREFUSED && error != ENOENT) || std::chrono::steady_clock::now() >= deadline) {
      errno = error;
      return fail(error_text(std::string("connect ") + address.sun_path));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace rz::platform
