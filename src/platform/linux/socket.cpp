#include "platform/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <mutex>

namespace rz::platform {

Socket listen_loopback(std::uint16_t& port, int backlog) {
  // A TLS library writes to the socket itself, without MSG_NOSIGNAL: a peer that went away
  // must not end the process.
  static std::once_flag ignore_sigpipe;
  std::call_once(ignore_sigpipe, [] { std::signal(SIGPIPE, SIG_IGN); });
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return NO_SOCKET;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
    ::close(fd);
    return NO_SOCKET;
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}

bool wait_readable(Socket socket, std::chrono::milliseconds wait) {
  pollfd p{socket, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
}

Socket accept_connection(Socket listener) {
  int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return NO_SOCKET;
  int one = 1;  // answers go out at once, not after the peer's delayed ACK
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

long send_bytes(Socket socket, const char* data, std::size_t size) { return ::send(socket, data, size, MSG_NOSIGNAL); }

long receive_bytes(Socket socket, char* data, std::size_t size) { return ::recv(socket, data, size, 0); }

void shutdown_socket(Socket socket) { ::shutdown(socket, SHUT_RDWR); }

void close_socket(Socket socket) { ::close(socket); }

}  // namespace rz::platform
