// Plain TCP sockets on the loopback interface, for local servers (the test servers): listen,
// accept, wait, send and receive, shut down. A socket is a small integer on both systems.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace rz::platform {

using Socket = int;
inline constexpr Socket NO_SOCKET = -1;

// A listening socket on 127.0.0.1 at a free port (written to `port`), or NO_SOCKET. On Linux
// the first call also stops SIGPIPE from ending the process.
Socket listen_loopback(std::uint16_t& port, int backlog);
// Whether the socket has something to read (or a connection to accept) within `wait`.
bool wait_readable(Socket socket, std::chrono::milliseconds wait);
// The next connection, sending without delay (no Nagle), or NO_SOCKET.
Socket accept_connection(Socket listener);
// Bytes sent or received, or a value <= 0 on failure or, for receive, at the peer's end. A
// send to a closed peer fails instead of raising a signal.
long send_bytes(Socket socket, const char* data, std::size_t size);
long receive_bytes(Socket socket, char* data, std::size_t size);
// Ends both directions, waking whoever blocks on the socket.
void shutdown_socket(Socket socket);
void close_socket(Socket socket);

}  // namespace rz::platform
