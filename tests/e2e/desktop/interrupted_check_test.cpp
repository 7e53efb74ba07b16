// A verification job that dies on the blocking pool, in one application on fake ports: the
// install answers that the check was interrupted, and leaves neither the downloaded file nor
// a record of an install to act on later.
#include <gtest/gtest.h>

#include <atomic>
#include <new>

#include "core/http.h"
#include "node_dist.h"
#include "platform/desktop_apps.h"
#include "support/app_fixture.h"
#include "support/temp_dir.h"
#include "throwaway_user.h"
#include "unit/desktop/fakes.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;

// A machine with vendor installers where every signature check throws, as a job that runs out
// of memory does: the Node.js installer is checked by the script, the desktop ones natively.
struct DyingChecks {
  struct Scripts final : platform::ScriptRunner {
    std::atomic<int> runs{0};
    platform::ScriptRun run(const platform::ScriptCommand&, std::chrono::milliseconds) override {
      ++runs;
      throw std::bad_alloc();
    }
  } scripts;
  struct Trust final : platform::TrustService {
    platform::SignatureCheck check_signature(const fs::path&, bool) override { throw std::bad_alloc(); }
  } trust;
  desktop::testing::FakeQueries queries;
  FakeEnvironment env;
  platform::DesktopPorts ports{scripts, trust, queries, env, true};
};

TEST(InterruptedCheck, AnswersTheMessageAndLeavesNothing) {
  TempDir dir;
  NodeDist dist;
  dist.set_index("/dist", NODE_INDEX);
  dist.publish("/dist", "22.12.0", "an installer");
  http::set_settings(dist.settings());

  DyingChecks checks;  // outlives the application
  AppFixture app;
  use_throwaway_user(app, dir.path());
  app.ports.desktop.emplace(checks.ports);

  // A record an earlier install left: a failed install must not leave it to be acted on.
  {
    auto permit = app.handle().jobs().try_take();
    ASSERT_TRUE(permit);
    permit->last_install() = app::LastInstall{"workbuddy", dir.path() / "Downloads/WorkBuddy.exe", {}};
  }
  EXPECT_EQ(app.call("install", {{"id", "node"}, {"mirror", false}}).json, "\"安装包校验意外中断\"");
  http::set_settings({});
  EXPECT_EQ(checks.scripts.runs, 1) << "the job died in the check, not before it";
  EXPECT_EQ(dist.requests().back(), "nodejs.org /dist/v22.12.0/node-v22.12.0-linux-x64.tar.xz");

  const fs::path own = dir.path() / "data/cc.razozuz.desktop";
  for (const auto& folder : {dir.path() / "Downloads", own / "Downloads", own / "Installers"}) {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) ADD_FAILURE() << "left behind: " << e.path();
  }
  EXPECT_FALSE(fs::exists(own / "runtimes"));
  auto permit = app.handle().jobs().try_take();
  ASSERT_TRUE(permit) << "the permit was given back";
  EXPECT_FALSE(permit->last_install().has_value());
}

}  // namespace
}  // namespace rz::test
