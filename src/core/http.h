// The program's one HTTP client, over libcurl.
//
// Every request is one call: `fetch` keeps the whole body in memory, `stream` hands the head and
// then the body in chunks to the caller. Each call uses its own libcurl handles, so calls may run
// on any number of threads at once. A request that names a `Connection` runs on that
// connection's handles instead and reuses the open connection of the request before it.
//
// What the client never does on its own:
//  - follow a redirect: with `max_redirects` > 0 it follows 3xx answers itself, one hop at a time,
//    and asks `allow_redirect` before each hop; the HTTPS-only rule applies to every hop;
//  - send "Accept", "Expect: 100-continue", a form "Content-Type" or "Accept-Encoding" unless
//    the request carries them (or sets `accept_encoding`);
//  - speak any protocol but http and https.
//
// Two settings point names at other servers and add trusted CAs, for tests and private networks.
// The program reads them from its environment at start-up and hands them in with
// `set_environment_settings`:
//  - RAZOZUZ_CONNECT_TO: "host:port:addr:port" entries separated by ";" (libcurl's CONNECT_TO:
//    a request to host:port connects to addr:port instead; TLS still checks the name "host");
//  - RAZOZUZ_CA_FILE: a PEM file of extra CA certificates, trusted in addition to the system's.
// `set_settings` replaces them for the rest of the process (tests that run servers in-process).
// Proxy variables (https_proxy, no_proxy, ...) are honoured as libcurl does.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rz::http {

// A header as sent or received. Names keep their spelling; every lookup ignores ASCII case.
struct Header {
  std::string name;
  std::string value;
};

// The value of the first header named `name` (ASCII case ignored), if any.
std::optional<std::string> find_header(const std::vector<Header>& headers, std::string_view name);

enum class ErrorKind {
  InvalidUrl,  // not an absolute http(s) URL, another scheme, or a header name or value holding
               // CR, LF or NUL (which would change the request)
  NotHttps,    // `https_only` and the URL (of the request or of a redirect hop) is not https
  Timeout,     // connect, total or stall time-out
  Connect,     // name resolution or connection failed
  Tls,         // handshake or certificate check failed
  TooLarge,    // the body is (or announces to be) larger than `max_body`
  Redirect,    // a redirect was refused: more than `max_redirects`, `allow_redirect` said no,
               // or a Location that is missing a usable URL
  Cancelled,   // the cancel flag was seen set
  Aborted,     // on_head or on_data returned false
  Network,     // anything else on the way (connection reset, malformed answer, ...)
};

// Text naming the kind, for logs ("timeout", "tls", ...).
const char* to_string(ErrorKind kind);

struct Error {
  ErrorKind kind;
  std::string detail;  // for logs only; callers choose the message the user sees
  // The final answer's status when the failure came after its head had arrived (so the body
  // could not be read in full); empty when no answer was had.
  std::optional<long> status;
};

class Connection;

struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;      // sent in this order, after libcurl's Host/Content-Length
  std::optional<std::string> body;  // sent as is; "Content-Type" only if in `headers`

  std::chrono::milliseconds connect_timeout{10000};  // per hop; 0 = libcurl's default
  std::chrono::milliseconds total_timeout{0};        // the whole exchange, all hops, body included; 0 = none
  // Longest wait for the next byte of the answer, counted from the start of each hop until the
  // first byte, then from the latest byte; 0 = none.
  std::chrono::milliseconds stall_timeout{0};

  bool https_only = true;

  // 0: a 3xx answer is the answer. N > 0: up to N redirects are followed; the (N+1)th fails with
  // Redirect. Before each hop `allow_redirect` (when set) sees the absolute next URL and may refuse
  // (Redirect); then a scheme other than http(s) fails with Redirect, and a plain http hop under
  // `https_only` with NotHttps. Only 301, 302, 303, 307 and 308 with a Location are followed.
  // 301/302 turn a POST into a GET without body, 303 turns anything but HEAD into GET; 307/308
  // keep method and body. "Authorization" and "Cookie" are not carried to another origin.
  int max_redirects = 0;
  std::function<bool(const std::string& next_url)> allow_redirect;

  // Largest body accepted: a Content-Length above it, or more bytes received, fail with TooLarge.
  // 0 = no cap.
  std::uint64_t max_body = 4 * 1024 * 1024;

  // When set, libcurl asks for and decodes these content codings ("" = all it supports).
  // Unset: no Accept-Encoding is sent (unless in `headers`) and the body is left as received.
  std::optional<std::string> accept_encoding;

  // Polled at least every 80 ms while the exchange runs; seen set -> Cancelled.
  const std::atomic<bool>* cancel = nullptr;

  // When set, the exchange runs on this connection (see Connection); every check above applies
  // to it as to any other request.
  Connection* connection = nullptr;
};

// TLS sessions shared by a group of connections: a connection of the group that opens a new
// TLS connection to a server resumes the session another one has with it. Thread-safe.
class TlsSessions {
 public:
  static std::shared_ptr<TlsSessions> create();
  ~TlsSessions();
  TlsSessions(const TlsSessions&) = delete;
  TlsSessions& operator=(const TlsSessions&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  TlsSessions();
  std::unique_ptr<Impl> impl_;
};

// A connection kept open from one exchange to the next: requests that name it, made one after
// another (one at a time, from any thread), reuse the connection the one before left open to
// the same server instead of connecting and shaking hands again. An exchange that ends early
// (aborted, cancelled, failed) closes its connection; the next one opens a new one.
class Connection {
 public:
  explicit Connection(std::shared_ptr<TlsSessions> sessions = nullptr);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

struct Response {
  long status = 0;
  std::vector<Header> headers;  // of the final answer, in order received
  std::string body;
  std::string url;  // the final URL (after the redirects followed)

  std::optional<std::string> header(std::string_view name) const { return find_header(headers, name); }
};

// The head of the final answer, given to `stream`'s on_head before any body byte.
struct Head {
  long status = 0;
  std::vector<Header> headers;
  std::string url;
  std::optional<std::uint64_t> content_length;  // a valid Content-Length, when the answer has one

  std::optional<std::string> header(std::string_view name) const { return find_header(headers, name); }
};

// One exchange with the whole body kept in memory.
std::expected<Response, Error> fetch(const Request& request);

// One exchange streamed: on_head sees the final answer's status and headers before any body byte;
// on_data gets the body in chunks, in order. Either returning false ends the exchange (Aborted).
// On success the head is returned once the body has ended.
std::expected<Head, Error> stream(const Request& request, const std::function<bool(const Head&)>& on_head,
                                  const std::function<bool(std::string_view)>& on_data);

// The two network settings described at the top.
struct Settings {
  std::string connect_to;         // RAZOZUZ_CONNECT_TO
  std::filesystem::path ca_file;  // RAZOZUZ_CA_FILE; empty for none
};

// The settings in force: the last ones given to `set_settings`, else those of the environment.
Settings current_settings();

// The settings the program's environment names; in force until `set_settings` is called.
void set_environment_settings(Settings settings);

// Replaces the settings for every later request of this process.
void set_settings(Settings settings);

}  // namespace rz::http
