// One running program per user. The first start takes a lock file in a private folder and
// listens on a Unix socket beside it; a later start finds the lock taken, hands its arguments
// and working folder to the first over the socket, and ends.
//
// The folder is $XDG_RUNTIME_DIR/cc.razozuz.desktop, or /tmp/cc.razozuz.desktop-UID when
// XDG_RUNTIME_DIR is unset; it must be a real folder (not a link) of the user's own with mode
// 0700, or the program runs without single-instance forwarding.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/result.h"

namespace rz::platform {

// The user id the folder is checked against.
using UserId = std::uint32_t;
UserId current_user_id();

struct Forwarded {
  std::vector<std::string> args;  // the second start's arguments, its program path first
  std::string cwd;
  friend bool operator==(const Forwarded&, const Forwarded&) = default;
};

// The folder for a user, from the value of XDG_RUNTIME_DIR (absent or not absolute: /tmp).
std::filesystem::path single_instance_dir(const std::optional<std::string>& xdg_runtime_dir, UserId uid);

// Makes the folder when it is missing, then checks it without following links: a folder owned
// by `uid` with mode 0700 exactly.
Status prepare_private_dir(const std::filesystem::path& dir, UserId uid);

// The message on the socket: "RZSI", then 32-bit little-endian counts and lengths. Arguments
// are bytes (they need not be UTF-8).
std::string encode_forwarded(const Forwarded& message);
std::optional<Forwarded> decode_forwarded(std::string_view bytes);

class SingleInstance {
 public:
  enum class Role { Primary, Secondary };
  // Called on the listener's own thread for each later start.
  using Callback = std::function<void(Forwarded)>;

  explicit SingleInstance(std::filesystem::path dir) : dir_(std::move(dir)) {}
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Primary: this process holds the lock and now listens. Secondary: another process holds it
  // and has received `mine`; this process should end with status 0. A failure means neither.
  Result<Role> start(const Forwarded& mine, Callback on_second);

 private:
  Status listen(Callback on_second);
  Status forward(const Forwarded& mine);

  std::filesystem::path dir_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::thread listener_;
};

}  // namespace rz::platform
