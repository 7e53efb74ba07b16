#include "support/app_fixture.h"

#include <future>
#include <utility>

#include <gtest/gtest.h>

#include "lib/dispatch.h"

namespace rz::test {

AppFixture::AppFixture(std::vector<std::string> args) : args_(std::move(args)) {}

const app::AppHandle& AppFixture::handle() {
  if (!application_) {
    application_.emplace(ui, ports.ports(), args_);
    application_->setup();
  }
  return application_->handle();
}

std::future<lib::ReplyText> AppFixture::send(const std::string& name, const Json& args) {
  auto promise = std::make_shared<std::promise<lib::ReplyText>>();
  auto future = promise->get_future();
  lib::Request request{name, args, "main",
                       lib::Responder([promise](const lib::ReplyText& text) { promise->set_value(text); })};
  if (!lib::invoke_dispatch(handle(), request)) {
    request.reply(fail(lib::command_not_found_message(name)));
  }
  return future;
}

lib::ReplyText AppFixture::call(const std::string& name, const Json& args) {
  auto future = send(name, args);
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer to " << name;
    return {false, "\"<no answer>\""};
  }
  return future.get();
}

}  // namespace rz::test
