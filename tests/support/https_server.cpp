#include "support/https_server.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <cstdint>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/path_text.h"
#include "platform/socket.h"
#include "support/temp_dir.h"

namespace rz::test {

namespace {

using namespace std::chrono_literals;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

[[noreturn]] void openssl_failed(const char* what) {
  char buf[256];
  ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
  throw std::runtime_error(std::string("test server: ") + what + ": " + buf);
}

// ---- certificates -----------------------------------------------------------------------------

struct KeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertDeleter {
  void operator()(X509* x) const { X509_free(x); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

Key make_key() {
  Key key(EVP_EC_gen("P-256"));
  if (!key) openssl_failed("key generation");
  return key;
}

void add_ext(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
  if (ext == nullptr) openssl_failed("certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by the issuer (self-signed when there is none).
Cert make_cert(EVP_PKEY* key, const std::string& common_name, X509* issuer, EVP_PKEY* issuer_key,
               const std::vector<std::string>& names) {
  Cert cert(X509_new());
  if (!cert) openssl_failed("certificate");
  X509* x = cert.get();
  X509_set_version(x, 2);
  unsigned char serial[8];
  RAND_bytes(serial, sizeof serial);
  serial[0] &= 0x7f;
  std::uint64_t number = 0;
  for (unsigned char b : serial) number = (number << 8) | b;
  ASN1_INTEGER_set_uint64(X509_get_serialNumber(x), number | 1);
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 7L * 24 * 3600);
  X509_set_pubkey(x, key);
  X509_NAME* subject = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                             -1, -1, 0);
  X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer) : subject);

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer ? issuer : x, x, nullptr, nullptr, 0);
  const bool ca = issuer == nullptr;
  add_ext(x, &ctx, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  add_ext(x, &ctx, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  add_ext(x, &ctx, NID_subject_key_identifier, "hash");
  add_ext(x, &ctx, NID_authority_key_identifier, "keyid:always");
  if (!ca) {
    add_ext(x, &ctx, NID_ext_key_usage, "serverAuth");
    std::string san;
    for (const auto& n : names) san += "DNS:" + n + ",";
    san += "IP:127.0.0.1";
    add_ext(x, &ctx, NID_subject_alt_name, san);
  }
  if (X509_sign(x, issuer_key ? issuer_key : key, EVP_sha256()) == 0) openssl_failed("signing");
  return cert;
}

std::string cert_pem(X509* x) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, x);
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<std::size_t>(n));
  BIO_free(bio);
  return pem;
}

const char* reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

std::string serialize(const Reply& r) {
  std::string out =
      "HTTP/1.1 " + std::to_string(r.status) + " " + (r.reason.empty() ? reason_of(r.status) : r.reason) + "\r\n";
  bool has_length = false;
  for (const auto& h : r.headers) {
    std::string name;
    for (char c : h.name) name.push_back(lower(c));
    if (name == "content-length" || name == "transfer-encoding") has_length = true;
    out += h.name + ": " + h.value + "\r\n";
  }
  if (r.add_content_length && !has_length) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += "\r\n";
  out += r.body;
  return out;
}

// ---- a connection -----------------------------------------------------------------------------

struct Connection {
  int fd = -1;
  SSL* ssl = nullptr;
  std::string buffer;  // read but not consumed

  // Reads more bytes into the buffer; false once the peer closed or failed.
  bool fill() {
    char chunk[16384];
    int n =
        ssl ? SSL_read(ssl, chunk, sizeof chunk) : static_cast<int>(platform::receive_bytes(fd, chunk, sizeof chunk));
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  bool send_all(std::string_view bytes) {
    while (!bytes.empty()) {
      int n = ssl ? SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()))
                  : static_cast<int>(platform::send_bytes(fd, bytes.data(), bytes.size()));
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  std::optional<std::string> read_line(std::size_t max) {
    for (;;) {
      auto end = buffer.find("\r\n");
      if (end != std::string::npos) {
        std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        return line;
      }
      if (buffer.size() > max || !fill()) return std::nullopt;
    }
  }

  std::optional<std::string> read_exact(std::size_t n) {
    while (buffer.size() < n)
      if (!fill()) return std::nullopt;
    std::string out = buffer.substr(0, n);
    buffer.erase(0, n);
    return out;
  }
};

std::optional<HttpRequest> read_request(Connection& c) {
  constexpr std::size_t MAX_LINE_BYTES = 65536;
  HttpRequest req;
  auto line = c.read_line(MAX_LINE_BYTES);
  while (line && line->empty()) line = c.read_line(MAX_LINE_BYTES);  // stray CRLF between requests
  if (!line) return std::nullopt;
  auto sp1 = line->find(' ');
  auto sp2 = line->rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return std::nullopt;
  req.method = line->substr(0, sp1);
  req.target = line->substr(sp1 + 1, sp2 - sp1 - 1);
  req.version = line->substr(sp2 + 1);
  for (;;) {
    auto h = c.read_line(MAX_LINE_BYTES);
    if (!h) return std::nullopt;
    if (h->empty()) break;
    auto colon = h->find(':');
    if (colon == std::string::npos) continue;
    req.headers.push_back({std::string(trim(std::string_view(*h).substr(0, colon))),
                           std::string(trim(std::string_view(*h).substr(colon + 1)))});
  }
  auto te = req.header("transfer-encoding");
  if (te && te->find("chunked") != std::string::npos) {
    for (;;) {
      auto size_line = c.read_line(MAX_LINE_BYTES);
      if (!size_line) return std::nullopt;
      std::size_t size = std::stoul(*size_line, nullptr, 16);
      if (size == 0) {
        while (auto trailer = c.read_line(MAX_LINE_BYTES))
          if (trailer->empty()) break;
        break;
      }
      auto data = c.read_exact(size + 2);
      if (!data) return std::nullopt;
      req.body += data->substr(0, size);
    }
  } else if (auto cl = req.header("content-length")) {
    auto data = c.read_exact(std::stoul(*cl));
    if (!data) return std::nullopt;
    req.body = std::move(*data);
  }
  return req;
}

}  // namespace

std::vector<std::string> HttpRequest::header_names() const {
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.name);
  return names;
}

Reply Reply::text(int status, std::string body, std::vector<http::Header> headers) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}

Reply Reply::redirect(int status, std::string location) {
  Reply r;
  r.status = status;
  r.headers = {{"Location", std::move(location)}};
  return r;
}

Reply Reply::bytes(std::string raw) {
  Reply r;
  r.raw = std::move(raw);
  return r;
}

Reply Reply::stall_after_head(int status, std::optional<std::size_t> content_length) {
  Reply r;
  r.status = status;
  r.add_content_length = false;
  if (content_length) r.headers = {{"Content-Length", std::to_string(*content_length)}};
  else r.headers = {{"Connection", "close"}};
  r.hang = true;
  return r;
}

struct HttpsServer::Impl {
  ServerOptions options;
  TempDir dir;
  std::filesystem::path ca_path;
  SSL_CTX* ctx = nullptr;
  int listen_fd = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> accepted{0};

  mutable std::mutex mutex;  // guards all below
  Handler handler;
  std::vector<HttpRequest> log;
  std::set<int> open_fds;
  std::vector<std::thread> workers;
  std::thread acceptor;

  // Sleeps for `d` unless the server stops first; false when it stops.
  bool pause(std::chrono::milliseconds d) {
    auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {
      if (stopping) return false;
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(10ms, until - std::chrono::steady_clock::now()));
    }
    return !stopping;
  }

  // Waits, silent, until the peer closes or the server stops.
  void hang(Connection& c) {
    while (!stopping) {
      if (platform::wait_readable(c.fd, 20ms)) {
        if (!c.fill()) return;
        c.buffer.clear();
      }
    }
  }

  // Sends the answer; false when the connection is to end.
  bool send_reply(Connection& c, const Reply& r) {
    if (r.delay.count() > 0 && !pause(r.delay)) return false;
    std::vector<Chunk> chunks = r.chunks;
    if (chunks.empty()) chunks.push_back({r.raw ? *r.raw : serialize(r), 0ms});
    std::size_t left = r.limit.value_or(SIZE_MAX);
    for (const auto& chunk : chunks) {
      std::string_view bytes = chunk.bytes;
      if (bytes.size() > left) bytes = bytes.substr(0, left);
      left -= bytes.size();
      if (!c.send_all(bytes)) return false;
      if (chunk.pause_after.count() > 0 && !pause(chunk.pause_after)) return false;
      if (left == 0) break;
    }
    if (r.hang) {
      hang(c);
      return false;
    }
    return !r.close && !r.limit;
  }

  void serve(int fd) {
    Connection c;
    c.fd = fd;
    if (ctx) {
      c.ssl = SSL_new(ctx);
      SSL_set_fd(c.ssl, fd);
    }
    if (!c.ssl || SSL_accept(c.ssl) == 1) {
      while (!stopping) {
        auto req = read_request(c);
        if (!req) break;
        Handler h;
        {
          std::lock_guard lock(mutex);
          log.push_back(*req);
          h = handler;
        }
        Reply reply = h ? h(*req) : Reply::text(404, "");
        bool client_closes = false;
        if (auto conn = req->header("connection")) {
          std::string v;
          for (char ch : *conn) v.push_back(lower(ch));
          client_closes = v.find("close") != std::string::npos;
        }
        if (!send_reply(c, reply) || client_closes) break;
      }
    }
    if (c.ssl) {
      SSL_shutdown(c.ssl);
      SSL_free(c.ssl);
    }
    std::lock_guard lock(mutex);
    open_fds.erase(fd);
    platform::close_socket(fd);
  }

  void accept_loop() {
    while (!stopping) {
      if (!platform::wait_readable(listen_fd, 20ms)) continue;
      int fd = platform::accept_connection(listen_fd);
      if (fd < 0) continue;
      ++accepted;
      std::lock_guard lock(mutex);
      if (stopping) {
        platform::close_socket(fd);
        break;
      }
      open_fds.insert(fd);
      workers.emplace_back([this, fd] { serve(fd); });
    }
  }
};

HttpsServer::HttpsServer(Handler handler, ServerOptions options) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.options = std::move(options);
  s.handler = std::move(handler);

  if (s.options.tls) {
    Key ca_key = make_key();
    Cert ca = make_cert(ca_key.get(), "Razozuz Test CA", nullptr, nullptr, {});
    Key key = make_key();
    std::string cn = s.options.names.empty() ? std::string("127.0.0.1") : s.options.names.front();
    Cert cert = make_cert(key.get(), cn, ca.get(), ca_key.get(), s.options.names);
    s.ca_path = s.dir.write("ca.pem", cert_pem(ca.get()));
    s.ctx = SSL_CTX_new(TLS_server_method());
    if (!s.ctx || SSL_CTX_use_certificate(s.ctx, cert.get()) != 1 || SSL_CTX_use_PrivateKey(s.ctx, key.get()) != 1)
      openssl_failed("server context");
  }

  std::uint16_t port = 0;
  s.listen_fd = platform::listen_loopback(port, 64);
  if (s.listen_fd < 0) throw std::runtime_error("test server: socket/bind/listen");
  s.port = port;
  s.acceptor = std::thread([&s] { s.accept_loop(); });
}

HttpsServer::~HttpsServer() {
  Impl& s = *impl_;
  s.stopping = true;
  if (s.acceptor.joinable()) s.acceptor.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(s.mutex);
    for (int fd : s.open_fds) platform::shutdown_socket(fd);
    workers = std::move(s.workers);
  }
  for (auto& t : workers) t.join();
  platform::close_socket(s.listen_fd);
  if (s.ctx) SSL_CTX_free(s.ctx);
}

int HttpsServer::port() const { return impl_->port; }

std::string HttpsServer::origin() const {
  return std::string(impl_->ctx ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

const std::filesystem::path& HttpsServer::ca_file() const { return impl_->ca_path; }

std::string HttpsServer::connect_to(const std::vector<std::string>& host_ports) const {
  std::string out;
  for (const auto& hp : host_ports) {
    if (!out.empty()) out += ";";
    out += hp + ":127.0.0.1:" + std::to_string(impl_->port);
  }
  return out;
}

http::Settings HttpsServer::settings(const std::vector<std::string>& host_ports) const {
  return http::Settings{connect_to(host_ports), ca_file()};
}

std::map<std::string, std::string> HttpsServer::environment(const std::vector<std::string>& host_ports) const {
  return {{"RAZOZUZ_CONNECT_TO", connect_to(host_ports)},
          {"RAZOZUZ_CA_FILE", platform::utf8_from_path(ca_file())},
          {"NO_PROXY", "*"},
          {"no_proxy", "*"}};
}

void HttpsServer::set_handler(Handler handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->handler = std::move(handler);
}

std::vector<HttpRequest> HttpsServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

std::size_t HttpsServer::connections() const { return impl_->accepted; }

}  // namespace rz::test
