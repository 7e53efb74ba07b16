// Download throughput and memory: a 256 MiB file from a local HTTPS server that supports
// ranges, sends a strong ETag and limits every connection to a fixed rate. The same file is
// fetched with this program's engine, with curl (one connection) and, when installed, with
// aria2c -x3 and -x4; each throughput and the ratios are printed, the engine's peak RSS, and
// how many connections and TLS handshakes the server saw for the engine's download.
//
//   bench_download [--rate MIB_PER_S] [--size MIB]
//
// The engine runs in a child process of its own (this program with --engine) so that its peak
// RSS is not the server's.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/crypto.h"
#include "download/client.h"
#include "download/engine.h"
#include "download/files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* TARBALL_HOST = "nodejs.org";
constexpr const char* TARBALL_PATH = "/dist/v22.12.0/node-v22.12.0-linux-x64.tar.xz";
constexpr const char* TARBALL_ETAG = "\"bench-256\"";

// The byte at every offset, cheap to make in blocks and different from block to block.
void fill(std::uint64_t offset, char* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t x = (offset + i) * 0x9E3779B97F4A7C15ull;
    out[i] = static_cast<char>(x >> 56);
  }
}

std::string expected_sha256(std::uint64_t size) {
  rz::Sha256 hash;
  std::vector<char> block(1 << 20);
  for (std::uint64_t at = 0; at < size; at += block.size()) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - at));
    fill(at, block.data(), n);
    hash.update(std::string_view(block.data(), n));
  }
  return hash.hex_digest();
}

std::string file_sha256(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  rz::Sha256 hash;
  std::vector<char> block(1 << 20);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    if (in.gcount() > 0) hash.update(std::string_view(block.data(), static_cast<std::size_t>(in.gcount())));
  }
  return hash.hex_digest();
}

// A self-signed certificate for TARBALL_HOST and 127.0.0.1, trusted by the clients through a CA file.
struct Tls {
  SSL_CTX* ctx = nullptr;
  std::string ca_path;
};

Tls make_tls(const fs::path& dir) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(TARBALL_HOST), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  const std::string san = std::string("DNS:") + TARBALL_HOST + ",IP:127.0.0.1";
  for (auto [nid, value] :
       {std::pair{NID_subject_alt_name, san.c_str()}, std::pair{NID_basic_constraints, "critical,CA:TRUE"},
        std::pair{NID_subject_key_identifier, "hash"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(cert, key, EVP_sha256());
  Tls tls;
  tls.ca_path = (dir / "ca.pem").string();
  FILE* f = std::fopen(tls.ca_path.c_str(), "w");
  PEM_write_X509(f, cert);
  std::fclose(f);
  tls.ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(tls.ctx, cert);
  SSL_CTX_use_PrivateKey(tls.ctx, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  return tls;
}

// Serves the file with ranges; each connection sends at most `rate` bytes per second.
class Server {
 public:
  Server(SSL_CTX* ctx, std::uint64_t size, double rate) : ctx_(ctx), size_(size), rate_(rate) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0) std::abort();
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~Server() {
    stopping_ = true;
    acceptor_.join();
    for (auto& t : workers_) t.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  // Connections accepted and TLS sessions resumed since the last call.
  std::pair<int, int> take_counts() { return {accepted_.exchange(0), resumed_.exchange(0)}; }

 private:
  void accept_loop() {
    while (!stopping_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ++accepted_;
      workers_.emplace_back([this, c] { serve(c); });
    }
  }

  void serve(int fd) {
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      if (SSL_session_reused(ssl)) ++resumed_;
      std::string buffer;
      while (!stopping_) {
        std::size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
          char chunk[4096];
          int n = SSL_read(ssl, chunk, sizeof chunk);
          if (n <= 0) goto done;
          buffer.append(chunk, static_cast<std::size_t>(n));
        }
        std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        if (!answer(ssl, head)) break;
      }
    }
  done:
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
  }

  bool answer(SSL* ssl, const std::string& head) {
    std::string lower;
    for (char ch : head) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
    std::uint64_t start = 0, last = size_ - 1;
    bool partial = false;
    if (auto at = lower.find("\r\nrange: bytes="); at != std::string::npos) {
      std::string wanted = lower.substr(at + 15, lower.find("\r\n", at + 2) - at - 15);
      auto dash = wanted.find('-');
      start = std::stoull(wanted.substr(0, dash));
      if (dash + 1 < wanted.size()) last = std::min<std::uint64_t>(std::stoull(wanted.substr(dash + 1)), size_ - 1);
      partial = true;
    }
    const bool close = lower.find("\r\nconnection: close") != std::string::npos;
    std::string reply = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    reply += std::string("ETag: ") + TARBALL_ETAG +
             "\r\nAccept-Ranges: bytes\r\nLast-Modified: Wed, 01 Jan 2025 00:00:00 GMT\r\n";
    if (partial)
      reply += "Content-Range: bytes " + std::to_string(start) + "-" + std::to_string(last) + "/" +
               std::to_string(size_) + "\r\n";
    reply += "Content-Length: " + std::to_string(last - start + 1) + "\r\n\r\n";
    if (SSL_write(ssl, reply.data(), static_cast<int>(reply.size())) <= 0) return false;
    if (head.starts_with("HEAD ")) return !close;

    std::vector<char> block(64 * 1024);
    const auto began = Clock::now();
    std::uint64_t sent = 0;
    for (std::uint64_t at = start; at <= last && !stopping_;) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), last - at + 1));
      fill(at, block.data(), n);
      if (SSL_write(ssl, block.data(), static_cast<int>(n)) <= 0) return false;
      at += n;
      sent += n;
      auto due = began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sent / rate_));
      std::this_thread::sleep_until(due);
    }
    return !close;
  }

  SSL_CTX* ctx_;
  std::uint64_t size_;
  double rate_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0}, resumed_{0};
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

struct Run {
  bool ok = false;
  double seconds = 0;
  long max_rss_kib = 0;
};

// Runs a program and waits; the time it took and its peak RSS.
Run run(const std::vector<std::string>& args, const std::vector<std::string>& extra_env = {}) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  for (const auto& e : extra_env) env_text.push_back(e);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env_text) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run result;
  pid_t pid = 0;
  const auto began = Clock::now();
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  result.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  result.max_rss_kib = usage.ru_maxrss;
  return result;
}

bool have(const char* program) {
  std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The child: one download with the engine, exit 0 on success; the seconds the download took
// (without the process's start) go to `timing`.
int engine_child(const std::string& target, const std::string& timing) {
  rz::download::DownloadRequest request;
  request.client = *rz::download::download_client(rz::catalog::Builtin::Node);
  request.url = std::string("https://") + TARBALL_HOST + TARBALL_PATH;
  request.path = target;
  auto file = rz::download::OutputFile::create_new(target);
  if (!file) return 2;
  request.file = std::move(*file);
  request.limit = 2147483648ull;
  request.cancel = std::make_shared<std::atomic<bool>>(false);
  const auto began = Clock::now();
  auto written = rz::download::download_to_file(std::move(request));
  std::ofstream(timing) << std::chrono::duration<double>(Clock::now() - began).count();
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().text.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--engine") return engine_child(argv[2], argv[3]);
  double rate_mib = 16;
  std::uint64_t size_mib = 256;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--rate") rate_mib = std::atof(argv[i + 1]);
    if (std::string(argv[i]) == "--size") size_mib = std::strtoull(argv[i + 1], nullptr, 10);
  }
  ::signal(SIGPIPE, SIG_IGN);
  const std::uint64_t size = size_mib << 20;
  const fs::path dir = fs::temp_directory_path() / ("bench-download-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Tls tls = make_tls(dir);
  Server server(tls.ctx, size, rate_mib * 1048576.0);
  const std::string port = std::to_string(server.port());
  const std::string want = expected_sha256(size);
  std::printf("file %llu MiB, %.1f MiB/s per connection\n", static_cast<unsigned long long>(size_mib), rate_mib);

  auto report = [&](const char* label, const Run& r, const fs::path& out) -> double {
    if (!r.ok || file_sha256(out) != want) {
      std::printf("%-18s failed\n", label);
      return 0;
    }
    const double mibs = static_cast<double>(size_mib) / r.seconds;
    std::printf("%-18s %7.1f MiB/s  (%.2f s)\n", label, mibs, r.seconds);
    fs::remove(out);
    return mibs;
  };

  const fs::path engine_out = dir / "engine.bin";
  const fs::path engine_timing = dir / "engine.seconds";
  Run engine = run({fs::canonical("/proc/self/exe").string(), "--engine", engine_out.string(), engine_timing.string()},
                   {std::string("RAZOZUZ_CONNECT_TO=") + TARBALL_HOST + ":443:127.0.0.1:" + port,
                    "RAZOZUZ_CA_FILE=" + tls.ca_path, "NO_PROXY=*", "no_proxy=*"});
  const double engine_process_seconds = engine.seconds;
  std::ifstream(engine_timing) >> engine.seconds;
  const double engine_mibs = report("engine", engine, engine_out);
  const auto [connections, resumed] = server.take_counts();
  std::printf("  (%d connections, %d of them resumed a TLS session)\n", connections, resumed);
  std::printf("  (whole child process, start included: %.2f s)\n", engine_process_seconds);
  std::printf("engine peak RSS    %7.1f MiB (goal: under 32)\n", static_cast<double>(engine.max_rss_kib) / 1024.0);

  const fs::path curl_out = dir / "curl.bin";
  Run curl = run({"curl", "-s", "-f", "-o", curl_out.string(), "--cacert", tls.ca_path, "--connect-to",
                  std::string(TARBALL_HOST) + ":443:127.0.0.1:" + port,
                  std::string("https://") + TARBALL_HOST + TARBALL_PATH});
  const double curl_mibs = report("curl (1 conn)", curl, curl_out);

  double aria3 = 0, aria4 = 0;
  if (have("aria2c")) {
    const std::string url = "https://127.0.0.1:" + port + TARBALL_PATH;
    for (int n : {3, 4}) {
      const std::string name = "aria" + std::to_string(n) + ".bin";
      Run r = run({"aria2c", "-q", "--allow-overwrite=true", "--ca-certificate=" + tls.ca_path, "-x", std::to_string(n),
                   "-s", std::to_string(n), "-k", "1M", "-d", dir.string(), "-o", name, url});
      (n == 3 ? aria3 : aria4) = report(n == 3 ? "aria2c -x3" : "aria2c -x4", r, dir / name);
    }
  } else {
    std::printf("aria2c             skipped: not installed (Debian package: aria2)\n");
  }

  if (engine_mibs > 0 && curl_mibs > 0)
    std::printf("engine / curl      %7.2fx (goal at 64 MiB: at least 2.7x; ceiling 4x)\n", engine_mibs / curl_mibs);
  if (engine_mibs > 0 && aria3 > 0)
    std::printf("engine / aria2c -x3 %6.2fx (goal at 64 MiB: at least 1.0x)\n", engine_mibs / aria3);
  if (engine_mibs > 0 && aria4 > 0) std::printf("engine / aria2c -x4 %6.2fx\n", engine_mibs / aria4);
  fs::remove_all(dir);
  SSL_CTX_free(tls.ctx);
  return 0;
}
