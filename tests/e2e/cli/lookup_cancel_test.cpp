// Cancelling an install while something it waits for stalls (the registry's latest-version
// answer, a tool's version probe): the job ends as cancelled at once, instead of waiting out
// the time-out and blaming the network or the tool.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/http.h"
#include "support/app_fixture.h"
#include "support/https_server.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;

TEST(LookupCancel, AStalledRegistryEndsTheJobAsCancelledWithinASecond) {
  TempDir dir;
  // Takes the request and never answers it.
  HttpsServer registry(
      [](const HttpRequest&) {
        Reply silent;
        silent.raw = "";
        silent.hang = true;
        return silent;
      },
      {.names = {"registry.npmjs.org"}});
  http::set_settings(registry.settings({"registry.npmjs.org:443"}));
  AppFixture app;
  app.ports.folders.profile_dir = dir.path() / "home";
  app.ports.folders.local_app_data_dir = dir.path() / "data";
  app.ports.env.vars["PATH"] = (dir.path() / "home/.local/bin").string();
  fs::create_directories(dir.path() / "home");

  auto pending = app.send("install", {{"id", "codex"}, {"mirror", false}});
  for (int i = 0; i < 200 && registry.requests().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_EQ(registry.requests().size(), 1u);
  EXPECT_EQ(registry.requests().front().target, "/@openai/codex/latest");

  const auto cancelled_at = std::chrono::steady_clock::now();
  EXPECT_EQ(app.call("cancel_install").json, "null");
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::seconds(1));
  auto reply = pending.get();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, "\"已取消安装\"");
  EXPECT_FALSE(fs::exists(dir.path() / "home/.local")) << "nothing is installed after a cancelled lookup";

  // The permit went with the job: the next command that takes it runs.
  EXPECT_EQ(app.call("install", {{"id", "nope"}, {"mirror", false}}).json, "\"未找到应用，请刷新应用中心。\"");
  http::set_settings({});
}

// Node.js: the install first asks the node on PATH for its version, and that node hangs.
TEST(LookupCancel, AHangingNodeVersionProbeEndsTheNodeInstallAsCancelled) {
  TempDir dir;
  const fs::path tools = dir.path() / "工具 目录";
  fs::create_directories(tools);
  fs::create_directories(dir.path() / "home");
  const fs::path started = dir.path() / "probe-started";
  std::ofstream(tools / "node") << "#!/bin/sh\n/usr/bin/touch '" << started.string() << "'\nexec /bin/sleep 30\n";
  ::chmod((tools / "node").c_str(), 0755);
  AppFixture app;
  app.ports.folders.profile_dir = dir.path() / "home";
  app.ports.folders.local_app_data_dir = dir.path() / "data";
  app.ports.env.vars["PATH"] = tools.string();

  auto pending = app.send("install", {{"id", "node"}, {"mirror", false}});
  for (int i = 0; i < 200 && !fs::exists(started); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(fs::exists(started)) << "the version probe did not start";

  const auto cancelled_at = std::chrono::steady_clock::now();
  EXPECT_EQ(app.call("cancel_install").json, "null");
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::seconds(1));  // the probe waits 8 s
  auto reply = pending.get();
  EXPECT_FALSE(reply.ok);
  EXPECT_EQ(reply.json, "\"已取消下载\"");
  EXPECT_FALSE(fs::exists(dir.path() / "data/cc.razozuz.desktop/runtimes")) << "a runtime was unpacked";
}

}  // namespace
}  // namespace rz::test
