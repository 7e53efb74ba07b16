// The account service and the model-list sites as one scripted local HTTPS server, reached
// under their real names through the client's connect-to and CA settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/http.h"
#include "platform/process.h"
#include "support/fakes.h"
#include "support/https_server.h"

namespace rz::test {

class ServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    platform::set_environment_variable("NO_PROXY", "*");
    platform::set_environment_variable("no_proxy", "*");
  }

  ServiceTest()
      : server_([this](const HttpRequest& r) { return answer(r); },
                {.tls = true, .names = {"www.razozuz.com", "api.razozuz.com", "ent.razozuz.com"}}) {
    http::set_settings(server_.settings({"www.razozuz.com:443", "api.razozuz.com:443", "ent.razozuz.com:443"}));
  }
  ~ServiceTest() override { http::set_settings({}); }

  // The answer to "METHOD /target"; anything unscripted gets a 404 with a marker body.
  void on(const std::string& method_target, std::function<Reply(const HttpRequest&)> reply) {
    std::lock_guard lock(mutex_);
    routes_[method_target] = std::move(reply);
  }
  void on(const std::string& method_target, Reply reply) {
    on(method_target, [reply](const HttpRequest&) { return reply; });
  }

  std::vector<HttpRequest> requests() const { return server_.requests(); }
  // "METHOD /target" of every request so far.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.method + " " + r.target);
    return out;
  }

  // Declared first: the server's threads use them until it is gone.
  std::mutex mutex_;
  std::map<std::string, std::function<Reply(const HttpRequest&)>> routes_;

 public:
  MemoryCredentialStore store_;
  HttpsServer server_;

 private:
  Reply answer(const HttpRequest& r) {
    std::function<Reply(const HttpRequest&)> route;
    {
      std::lock_guard lock(mutex_);
      auto it = routes_.find(r.method + " " + r.target);
      if (it != routes_.end()) route = it->second;
    }
    if (!route) return Reply::text(404, "unscripted");
    return route(r);
  }
};

inline Reply json_reply(int status, std::string body) {
  return Reply::text(status, std::move(body), {{"Content-Type", "application/json"}});
}

// The connection is closed without any answer.
inline Reply no_answer() {
  Reply r = Reply::bytes("");
  r.close = true;
  return r;
}

// The head promises 100 bytes; the connection ends after a few.
inline Reply cut_body(int status) {
  Reply r = Reply::bytes("HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: 100\r\n\r\n{\"id\":");
  r.close = true;
  return r;
}

}  // namespace rz::test
