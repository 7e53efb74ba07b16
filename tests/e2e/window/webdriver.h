// WebKitWebDriver driving the real program under the test's display: one driver process and
// one session whose browser is build/src/razozuz (or another build of it) started with --automation.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/json.h"

namespace rz::test {

class WebDriverSession {
 public:
  // `env` is the whole environment of the driver and so of the program (HOME, XDG folders);
  // `binary` the program to drive (empty: build/src/razozuz).
  WebDriverSession(const std::map<std::string, std::string>& env, const std::vector<std::string>& program_args,
                   const std::filesystem::path& binary = {});
  ~WebDriverSession();
  WebDriverSession(const WebDriverSession&) = delete;
  WebDriverSession& operator=(const WebDriverSession&) = delete;

  bool started() const { return !session_.empty(); }
  const std::string& failure() const { return failure_; }

  Json get(const std::string& path);
  Json post(const std::string& path, const Json& body);
  // Runs `body` in the page as an async script; it answers by calling done(value). Inside it,
  // call(cmd, args) invokes a command and resolves with {ok: value} or {error: message}.
  Json run_async(const std::string& body);

 private:
  // One driver call; an answer that does not come within the time counts as none.
  Json request(const std::string& method, const std::string& path, const std::string& body, long timeout_seconds = 240);

  pid_t driver_ = -1;
  int port_ = 0;
  std::string session_;
  std::string failure_;
};

// The environment of the current process with `overrides` applied.
std::map<std::string, std::string> environment_with(const std::map<std::string, std::string>& overrides);

}  // namespace rz::test
