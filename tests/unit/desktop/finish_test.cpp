#include "desktop/finish.h"

#include <gtest/gtest.h>

#include "app/runtime.h"
#include "desktop/messages.h"
#include "desktop/powershell.h"
#include "download/messages.h"
#include "fakes.h"
#include "standin.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

namespace rz::desktop {
namespace {

namespace fs = std::filesystem;
using testing::FakeQueries;
using testing::FakeTrust;
using testing::StandIn;
using Signer = platform::SignatureCheck::Signer;

// finish_install where the system has vendor installers: the stand-in runs the scripts, the
// signature check answers from the fake.
class Finish : public ::testing::Test {
 protected:
  Finish() : app_(ui, ports.ports(), runtime_, states_) {
    ports.folders.local_app_data_dir = dir.path() / "local";
    ports.folders.downloads_dir = dir.path() / "Downloads";
    env.vars = {{"LOCALAPPDATA", "C:\\L"}, {"ProgramFiles", "C:\\P"}, {"ProgramFiles(x86)", "C:\\X"}};
    trust.answer = {0, Signer::Named, 0, "Tencent Technology (Shanghai) Company Limited"};
    standin.plan("script", {"0"});
  }
  std::optional<download::StagedInstaller> stage(const std::string& stem, const std::string& ext) {
    auto staged = download::create_marked_installer(dir.path() / "Downloads", stem, ext);
    if (!staged) return std::nullopt;
    return std::move(staged->installer);
  }
  Result<std::optional<app::LastInstall>> finish(const std::string& id, download::StagedInstaller staged) {
    FinishContext context{{standin, trust, queries, env, true}, std::nullopt, {}};
    return finish_install(app_, context, catalog::AppId(id), std::move(staged), cancel);
  }
  // "phase stage percent" of every progress event.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const auto& e : ui.events()) {
      const Value& p = e.payload;
      out.push_back((p["phase"].is_null() ? std::string("-") : p["phase"].get<std::string>()) + " " +
                    p["stage"].get<std::string>() + " " + (p["percent"].is_null() ? "-" : p["percent"].dump()));
    }
    return out;
  }

  test::TempDir dir;
  test::RecordingUi ui;
  test::FakePorts ports;
  test::FakeEnvironment env;
  StandIn standin;
  FakeTrust trust;
  FakeQueries queries;
  std::atomic<bool> cancel{false};

 private:
  app::Runtime runtime_;
  app::States states_;
  app::AppHandle app_;
};

TEST_F(Finish, AbsentBeforeLeavesARecordAndOpens) {
  auto staged = stage("WorkBuddy", ".exe");
  if (!staged) GTEST_SKIP() << "this file system keeps no extended attributes";
  auto answer = finish("workbuddy", std::move(*staged));
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ((*answer)->app_id, "workbuddy");
  EXPECT_TRUE(fs::is_regular_file((*answer)->installer_path));
  EXPECT_EQ((*answer)->installer_path.parent_path(), dir.path() / "Downloads");
  EXPECT_EQ(events(), (std::vector<std::string>{"inspecting 正在检查应用安装状态 -",
                                                "opening 安装包验证通过，正在打开安装程序 100.0"}));
  ASSERT_FALSE(standin.commands().empty());
  EXPECT_EQ(standin.commands().back().env.at("RAZOZUZ_INSTALLER"), (*answer)->installer_path.string());
  EXPECT_EQ(standin.timeouts().back(), OPEN_SCRIPT_TIMEOUT);
}

TEST_F(Finish, PresentBeforeOrNodeLeavesNoRecord) {
  queries.files["C:\\L\\Programs\\WorkBuddy\\WorkBuddy.exe"] = platform::FileTest::RegularFile;
  auto staged = stage("WorkBuddy", ".exe");
  if (!staged) GTEST_SKIP() << "this file system keeps no extended attributes";
  auto answer = finish("workbuddy", std::move(*staged));
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_FALSE(answer->has_value());

  auto node = stage("Node", ".msi");
  ASSERT_TRUE(node);
  auto before = events().size();
  auto node_answer = finish("node", std::move(*node));
  ASSERT_TRUE(node_answer) << node_answer.error();
  EXPECT_FALSE(node_answer->has_value());
  auto all = events();
  EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
            (std::vector<std::string>{"opening 安装包验证通过，正在打开安装程序 100.0"}))
      << "no inspection for the runtime";
}

TEST_F(Finish, FailuresAndCancels) {
  // Verification fails: the staged file goes.
  auto staged = stage("WorkBuddy", ".exe");
  if (!staged) GTEST_SKIP() << "this file system keeps no extended attributes";
  fs::path folder = staged->folder();
  trust.answer = {static_cast<std::int32_t>(0x800B0100u)};
  EXPECT_EQ(finish("workbuddy", std::move(*staged)).error(), NO_SIGNATURE);
  EXPECT_FALSE(fs::exists(folder));

  // Cancelled while the installation is inspected: nothing finalised, nothing left.
  trust.answer = {0, Signer::Named, 0, "Tencent Technology (Shanghai) Company Limited"};
  auto second = stage("WorkBuddy", ".exe");
  folder = second->folder();
  queries.on_processes = [this] { cancel = true; };
  EXPECT_EQ(finish("workbuddy", std::move(*second)).error(), download::CANCELLED);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(dir.path() / "Downloads"));
  queries.on_processes = nullptr;
  cancel = false;

  // The installer cannot be opened: the message names the kept file.
  standin.plan("script", {"1"});  // the signature was verified natively: only the opening runs
  auto third = stage("WorkBuddy", ".exe");
  auto failed = finish("workbuddy", std::move(*third));
  ASSERT_FALSE(failed);
  ASSERT_TRUE(failed.error().starts_with(OPEN_FAILED_PREFIX)) << failed.error();
  fs::path kept = failed.error().substr(std::string(OPEN_FAILED_PREFIX).size());
  EXPECT_TRUE(fs::is_regular_file(kept)) << kept;
  EXPECT_EQ(events().back(), "opening 安装包验证通过，正在打开安装程序 100.0") << "sent before opening";
}

TEST(FinishWithoutVendorInstallers, DesktopIdsAreRefused) {
  test::TempDir dir;
  test::RecordingUi ui;
  test::FakePorts ports;
  app::Runtime runtime;
  app::States states;
  app::AppHandle app(ui, ports.ports(), runtime, states);
  StandIn standin;
  FakeTrust trust;
  FakeQueries queries;
  test::FakeEnvironment env;
  FinishContext context{{standin, trust, queries, env, false}, RuntimePlace{dir.path() / "r", dir.path() / "b"}, "n"};
  std::atomic<bool> cancel{false};
  auto staged = download::create_marked_installer(dir.path(), "WorkBuddy", ".exe");
  if (!staged) GTEST_SKIP() << "this file system keeps no extended attributes";
  EXPECT_EQ(finish_install(app, context, catalog::AppId("workbuddy"), std::move(staged->installer), cancel).error(),
            download::NO_INSTALLER_FOR_PLATFORM);
  EXPECT_TRUE(standin.log().empty());
}

}  // namespace
}  // namespace rz::desktop
