// A local HTTPS server standing in for the vendors' hosts, reached through the client's
// connect-to setting, and helpers to serve a file with byte ranges.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "download/hosts.h"
#include "platform/process.h"
#include "support/https_server.h"

namespace rz::download {

inline const std::vector<std::string> SERVED_HOSTS = {std::string(NODE_DIST_HOST), std::string(NODE_MIRROR_HOST),
                                                      std::string(NODE_MIRROR_DOWNLOAD_HOST),
                                                      std::string(WORKBUDDY_DOWNLOAD_HOST), "evil.example.com"};

inline std::vector<std::string> host_ports() {
  std::vector<std::string> out;
  for (const auto& h : SERVED_HOSTS) out.push_back(h + ":443");
  return out;
}

using Blob = std::shared_ptr<const std::string>;

// Deterministic bytes, different at every offset that matters.
inline std::string pattern(std::size_t size, unsigned seed = 7) {
  std::string out(size, '\0');
  std::mt19937 gen(seed);
  for (std::size_t i = 0; i < size; i += 4) {
    std::uint32_t v = gen();
    for (std::size_t k = 0; k < 4 && i + k < size; ++k) out[i + k] = static_cast<char>(v >> (8 * k));
  }
  return out;
}

struct RangeRequest {
  std::uint64_t start, end;
};

// "bytes=A-B" of a request, when it has one.
inline std::optional<RangeRequest> requested_range(const test::HttpRequest& request) {
  auto range = request.header("range");
  if (!range || !range->starts_with("bytes=")) return std::nullopt;
  auto dash = range->find('-');
  return RangeRequest{std::stoull(range->substr(6, dash - 6)), std::stoull(range->substr(dash + 1))};
}

inline Blob blob_of(std::size_t size, unsigned seed = 7) {
  return std::make_shared<const std::string>(pattern(size, seed));
}

// The answer of a server that supports ranges over `blob`, with the validator headers given.
inline test::Reply ranged_reply(const std::string& blob, const test::HttpRequest& request,
                                const std::vector<http::Header>& validators) {
  auto range = requested_range(request);
  if (!range) return test::Reply::text(200, blob, validators);
  const std::uint64_t end = std::min<std::uint64_t>(range->end, blob.size() - 1);
  auto headers = validators;
  headers.push_back({"Content-Range", "bytes " + std::to_string(range->start) + "-" + std::to_string(end) + "/" +
                                          std::to_string(blob.size())});
  return test::Reply::text(206, blob.substr(range->start, end - range->start + 1), headers);
}

class DownloadServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_environment_variable("NO_PROXY", "*");
    platform::set_environment_variable("no_proxy", "*");
  }
  DownloadServerTest()
      : server_(
            [this](const test::HttpRequest& r) {
              test::Handler h;
              {
                std::lock_guard lock(mutex_);
                if (closed_) return test::Reply::text(503, "");
                h = handler_;
                ++in_flight_;
              }
              test::Reply reply = h ? h(r) : test::Reply::text(404, "");
              std::lock_guard lock(mutex_);
              --in_flight_;
              idle_.notify_all();
              return reply;
            },
            {.tls = true, .names = SERVED_HOSTS}) {
    http::set_settings(server_.settings(host_ports()));
  }
  ~DownloadServerTest() override { http::set_settings({}); }

  // A request the client gave up on may still reach a handler after the test body: from here
  // on none does, and the ones running have ended before the fixture's members go. (Handlers
  // therefore hold what they serve by value, never a test body's locals by reference.)
  void TearDown() override {
    std::unique_lock lock(mutex_);
    closed_ = true;
    idle_.wait(lock, [this] { return in_flight_ == 0; });
  }

  void serve(test::Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }

  std::mutex mutex_;
  std::condition_variable idle_;
  bool closed_ = false;
  int in_flight_ = 0;
  test::Handler handler_;
  test::HttpsServer server_;
};

}  // namespace rz::download
