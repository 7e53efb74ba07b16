// A local stand-in for the Node.js distribution (the official base and the mirror's), serving
// the release index, SHASUMS256.txt and the Linux archives a test gives it. It answers for the
// npm registry's name too, so a test can serve a CLI tool's latest version with `override_path`.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/crypto.h"
#include "support/https_server.h"

namespace rz::test {

inline std::string sha256_hex(const std::string& bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.hex_digest();
}

class NodeDist {
 public:
  NodeDist()
      : server_([this](const HttpRequest& req) { return answer(req); },
                {.names = {"nodejs.org", "npmmirror.com", "cdn.npmmirror.com", "evil.example", "registry.npmjs.org"}}) {
  }

  // The official base is "/dist", the mirror's "/mirrors/node".
  void publish(const std::string& base, const std::string& version, const std::string& archive) {
    std::lock_guard lock(mutex_);
    archives_[base + "/v" + version + "/node-v" + version + "-linux-x64.tar.xz"] = archive;
    sums_[base + "/v" + version] = sha256_hex(archive) + "  node-v" + version + "-linux-x64.tar.xz\n" +
                                   std::string(64, '0') + "  node-v" + version + "-x64.msi\n";
  }
  void set_index(const std::string& base, const std::string& json) {
    std::lock_guard lock(mutex_);
    index_[base] = json;
  }
  void set_sums(const std::string& base, const std::string& version, const std::string& text) {
    std::lock_guard lock(mutex_);
    sums_[base + "/v" + version] = text;
  }
  // Replaces the answer to one path.
  void override_path(const std::string& path, Reply reply) {
    std::lock_guard lock(mutex_);
    overrides_[path] = std::move(reply);
  }

  std::map<std::string, std::string> environment() const { return server_.environment(HOST_PORTS); }
  http::Settings settings() const { return server_.settings(HOST_PORTS); }
  // "host path" of every request, in order.
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.header("Host").value_or("?") + " " + r.target);
    return out;
  }

 private:
  inline static const std::vector<std::string> HOST_PORTS = {
      "nodejs.org:443", "npmmirror.com:443", "cdn.npmmirror.com:443", "evil.example:443", "registry.npmjs.org:443"};

  Reply answer(const HttpRequest& req) {
    std::lock_guard lock(mutex_);
    if (auto it = overrides_.find(req.target); it != overrides_.end()) return it->second;
    for (const auto& [base, json] : index_) {
      if (req.target == base + "/index.json") return Reply::text(200, json);
    }
    for (const auto& [folder, text] : sums_) {
      if (req.target == folder + "/SHASUMS256.txt") return Reply::text(200, text);
    }
    if (auto it = archives_.find(req.target); it != archives_.end()) return Reply::text(200, it->second);
    return Reply::text(404, "not here");
  }

  mutable std::mutex mutex_;
  std::map<std::string, std::string> index_, sums_, archives_;
  std::map<std::string, Reply> overrides_;
  HttpsServer server_;
};

inline const char* const NODE_INDEX = R"([
  {"version":"v23.4.0","lts":false},
  {"version":"v22.12.0","lts":"Jod"},
  {"version":"v20.18.1","lts":"Iron"}
])";

}  // namespace rz::test
