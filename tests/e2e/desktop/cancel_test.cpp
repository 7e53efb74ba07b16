// Cancelling a Node.js install while its archive downloads, in one application on fake ports.
#include <gtest/gtest.h>

#include <thread>

#include "core/http.h"
#include "node_dist.h"
#include "support/app_fixture.h"
#include "support/temp_dir.h"
#include "throwaway_user.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;

TEST(NodeInstallCancel, MidDownloadLeavesNothing) {
  TempDir dir;
  NodeDist dist;
  dist.set_index("/dist", NODE_INDEX);
  dist.publish("/dist", "22.12.0", "placeholder");
  const std::string archive = "/dist/v22.12.0/node-v22.12.0-linux-x64.tar.xz";
  dist.override_path(archive, Reply::stall_after_head(200, 5000000));
  http::set_settings(dist.settings());

  AppFixture app;
  use_throwaway_user(app, dir.path());

  auto pending = app.send("install", {{"id", "node"}, {"mirror", false}});
  bool downloading = false;
  for (int i = 0; i < 200 && !downloading; ++i) {
    auto requests = dist.requests();
    downloading = !requests.empty() && requests.back() == "nodejs.org " + archive;
    if (!downloading) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(downloading);
  EXPECT_EQ(app.call("cancel_install").json, "null");
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(pending.get().json, "\"已取消下载\"");
  http::set_settings({});

  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir.path() / "Downloads", ec))
    ADD_FAILURE() << "left behind: " << e.path();
  EXPECT_FALSE(fs::exists(dir.path() / "data/cc.razozuz.desktop/runtimes"));
  auto requests = dist.requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "nodejs.org " + archive), 1)
      << "no switch to the mirror after a cancel";
}

TEST(NodeInstallCancel, WhileTheIndexLoads) {
  TempDir dir;
  NodeDist dist;
  dist.override_path("/dist/index.json", Reply::stall_after_head(200, 100000));
  http::set_settings(dist.settings());
  AppFixture app;
  use_throwaway_user(app, dir.path());

  auto pending = app.send("install", {{"id", "node"}, {"mirror", false}});
  for (int i = 0; i < 200 && dist.requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_FALSE(dist.requests().empty());
  const auto cancelled_at = std::chrono::steady_clock::now();
  EXPECT_EQ(app.call("cancel_install").json, "null");
  ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::seconds(2));
  EXPECT_EQ(pending.get().json, "\"已取消下载\"");
  EXPECT_EQ(dist.requests(), (std::vector<std::string>{"nodejs.org /dist/index.json"})) << "no switch, no download";
  http::set_settings({});
}

}  // namespace
}  // namespace rz::test
