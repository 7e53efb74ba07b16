// A whole application on fake ports, with a helper that sends one command and waits for its
// answer.
//
// The application starts (its setup hook, which begins the installer sweep on the blocking pool)
// on first use: the first `handle`, `send` or `call`. A test sets its fakes (folders, environment)
// before that, so the sweep never reads a port while the test is still changing it.
#pragma once

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "lib/application.h"
#include "lib/request.h"
#include "support/fakes.h"

namespace rz::test {

class AppFixture {
 public:
  explicit AppFixture(std::vector<std::string> args = {});
  const app::AppHandle& handle();
  // Sends the command; the reply as the page would see it. Fails the test (and answers
  // {false, "<no answer>"}) when nothing answers within 20 s.
  lib::ReplyText call(const std::string& name, const Json& args = Json::object());
  // Sends the command without waiting; the future holds the reply once it is given.
  std::future<lib::ReplyText> send(const std::string& name, const Json& args = Json::object());

  RecordingUi ui;
  FakePorts ports;

 private:
  std::vector<std::string> args_;
  std::optional<lib::Application> application_;
};

}  // namespace rz::test
