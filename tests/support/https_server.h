// A scripted HTTP(S) server for tests, on 127.0.0.1 at an ephemeral port.
//
// Each server makes its own throwaway CA and a server certificate for the names it is given
// (DNS names plus the address 127.0.0.1), and writes the CA to a PEM file for RAZOZUZ_CA_FILE.
// Every request is parsed, logged and handed to the handler, whose Reply says what to send: a
// normal answer, exact bytes, a part of them, pauses, a stall, an early close.
//
//   rz::test::HttpsServer server([](const rz::test::HttpRequest& req) {
//     return rz::test::Reply::text(200, "hello");
//   }, {.names = {"api.razozuz.com"}});
//   rz::http::set_settings({server.connect_to({"api.razozuz.com:443"}), server.ca_file()});
//   ... fetch https://api.razozuz.com/x ...
//   server.requests()[0].target == "/x"
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http.h"

namespace rz::test {

struct HttpRequest {
  std::string method;
  std::string target;                 // as on the request line: "/path?query"
  std::string version;                // "HTTP/1.1"
  std::vector<http::Header> headers;  // in the order received, names as sent
  std::string body;                   // decoded when sent chunked
  std::optional<std::string> header(std::string_view name) const { return http::find_header(headers, name); }
  std::vector<std::string> header_names() const;
};

// One step of a scripted answer: send these bytes, then wait.
struct Chunk {
  std::string bytes;
  std::chrono::milliseconds pause_after{0};
};

struct Reply {
  // A normal answer: status line, the headers, a Content-Length (unless `headers` has one or a
  // Transfer-Encoding, or `add_content_length` is off), then the body.
  int status = 200;
  std::string reason;  // empty: a standard one
  std::vector<http::Header> headers;
  std::string body;
  bool add_content_length = true;

  // When set, sent instead of the normal answer, exactly.
  std::optional<std::string> raw;
  // When not empty, sent instead of all of the above: each chunk, then its pause.
  std::vector<Chunk> chunks;

  std::chrono::milliseconds delay{0};  // wait before sending anything
  std::optional<std::size_t> limit;    // send only this many bytes of what would be sent
  bool hang = false;                   // after sending, keep the connection open and silent until the peer closes
  bool close = false;                  // close the connection after sending (else it is kept for the next request)

  static Reply text(int status, std::string body, std::vector<http::Header> headers = {});
  static Reply redirect(int status, std::string location);
  static Reply bytes(std::string raw);
  // Sends the head (with the given Content-Length, if any), then stalls forever.
  static Reply stall_after_head(int status, std::optional<std::size_t> content_length);
};

using Handler = std::function<Reply(const HttpRequest&)>;

struct ServerOptions {
  bool tls = true;
  std::vector<std::string> names = {"localhost"};  // DNS names of the certificate; 127.0.0.1 is always in it
};

class HttpsServer {
 public:
  explicit HttpsServer(Handler handler, ServerOptions options = {});
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  int port() const;
  // "https://127.0.0.1:PORT" (or http://), no trailing slash.
  std::string origin() const;
  // The CA's certificate, a PEM file (empty for a plain HTTP server).
  const std::filesystem::path& ca_file() const;
  // RAZOZUZ_CONNECT_TO text mapping each "host:port" to this server.
  std::string connect_to(const std::vector<std::string>& host_ports) const;
  // Settings for the client: connect_to(host_ports) and ca_file().
  http::Settings settings(const std::vector<std::string>& host_ports) const;
  // The same as environment variables for a program run by the test (run.h), with the proxy
  // variables set so that nothing goes through a proxy.
  std::map<std::string, std::string> environment(const std::vector<std::string>& host_ports) const;

  void set_handler(Handler handler);
  std::vector<HttpRequest> requests() const;  // every request so far, in order
  std::size_t connections() const;            // connections accepted so far (TLS or not)

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rz::test
