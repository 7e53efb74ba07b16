// Which account and configure commands wait for nobody: configure takes the job permit without
// waiting and gives it back on every road; sign-in, session, sign-out and the model check take
// none. The whole application on fake ports, through the real dispatcher.
#include <gtest/gtest.h>

#include "core/json.h"
#include "support/app_fixture.h"

namespace rz::test {
namespace {

std::string error_text(const std::string& message) { return Json(message).dump(); }

TEST(AccountPermit, ConfigureTakesTheJobPermitAndTheOthersNone) {
  AppFixture app;
  const Json bad_key = {{"id", "claude"}, {"site", "ent"}, {"key", "sk own"}, {"confirmed", true}};
  {
    auto permit = app.handle().jobs().try_take();
    ASSERT_TRUE(permit);
    EXPECT_EQ(app.call("configure", bad_key).json, error_text("有其他任务正在执行，请稍后再试。"));

    // Nothing is sent by these, so they answer without a service.
    EXPECT_EQ(app.call("session").json, "null");
    EXPECT_EQ(app.call("logout").json, "true");
    EXPECT_EQ(app.call("login", {{"phone", "1380000000"}, {"password", "pw"}}).json,
              error_text("请输入正确的手机号和密码。"));
    EXPECT_EQ(app.call("check_models", {{"key", "sk own"}, {"baseUrl", nullptr}}).json,
              error_text("请输入完整的 API Key。"));
  }
  // A failed configure gives the permit back: the next one runs its body.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(app.call("configure", bad_key).json, error_text("请填写完整的 API Key。"));
  }
  EXPECT_EQ(app.call("configure", {{"id", "claude"}, {"site", "ent"}, {"key", nullptr}, {"confirmed", true}}).json,
            error_text("请为所选站点填写 API Key。"));
  EXPECT_TRUE(app.handle().jobs().try_take());
}

}  // namespace
}  // namespace rz::test
