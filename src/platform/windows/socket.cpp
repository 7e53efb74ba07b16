#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

namespace rz::platform {
namespace {

void start_winsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

SOCKET native(Socket socket) { return static_cast<SOCKET>(static_cast<unsigned int>(socket)); }
// Socket handles are small kernel handles: they fit the int both systems use (as OpenSSL's
// SSL_set_fd expects).
Socket ours(SOCKET socket) { return socket == INVALID_SOCKET ? NO_SOCKET : static_cast<Socket>(socket); }

}  // namespace

Socket listen_loopback(std::uint16_t& port, int backlog) {
  start_winsock();
  SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return NO_SOCKET;
  BOOL exclusive = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, backlog) != 0) {
    ::closesocket(s);
    return NO_SOCKET;
  }
  int len = sizeof addr;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return ours(s);
}

bool wait_readable(Socket socket, std::chrono::milliseconds wait) {
  WSAPOLLFD p{native(socket), POLLRDNORM, 0};
  return ::WSAPoll(&p, 1, static_cast<INT>(wait.count())) > 0;
}

Socket accept_connection(Socket listener) {
  SOCKET s = ::accept(native(listener), nullptr, nullptr);
  if (s == INVALID_SOCKET) return NO_SOCKET;
  BOOL one = TRUE;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return ours(s);
}

long send_bytes(Socket socket, const char* data, std::size_t size) {
  return ::send(native(socket), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
}

long receive_bytes(Socket socket, char* data, std::size_t size) {
  return ::recv(native(socket), data, static_cast<int>(std::min<std::size_t>(size, 1 << 30)), 0);
}

void shutdown_socket(Socket socket) { ::shutdown(native(socket), SD_BOTH); }

void close_socket(Socket socket) { ::closesocket(native(socket)); }

}  // namespace rz::platform
