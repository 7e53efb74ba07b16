// The installer's commands through the whole application on fake ports: `detect` for every kind,
// `fix_path` and its permit, and the install flow up to npm with a fake npm and a local
// registry that answers the latest version.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/messages.h"
#include "cli/probe.h"
#include "core/http.h"
#include "support/app_fixture.h"
#include "support/fake_npm.h"
#include "support/https_server.h"
#include "support/temp_dir.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;

std::string error_text(const std::string& message) { return Json(message).dump(); }

fs::path write_program(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  fs::permissions(file, fs::perms(0755));
  return file;
}

struct PathFixedReset {
  ~PathFixedReset() { cli::path_fixed().store(false); }
};

struct InstallerWorld {
  TempDir dir;
  fs::path home = dir.path() / "home";
  fs::path npm_dir = dir.path() / "npm-bin";
  fs::path npm_log = dir.path() / "npm.log";
  fs::path probe_log = dir.path() / "probes.log";
  AppFixture app;

  InstallerWorld() {
    fs::create_directories(home);
    app.ports.folders.profile_dir = home;
    app.ports.folders.local_app_data_dir = dir.path() / "data";
    write_fake_npm(npm_dir);
    set_path({});
    setenv("FAKE_NPM_LOG", npm_log.string().c_str(), 1);
    setenv("PROBE_LOG", probe_log.string().c_str(), 1);
  }
  // The folders first, then the fake npm, then the system's Node.js.
  void set_path(const std::vector<fs::path>& first) {
    std::string value;
    for (const auto& d : first) value += d.string() + ":";
    app.ports.env.vars["PATH"] = value + npm_dir.string() + ":/usr/bin:/bin";
  }
  // A command outside npm that logs every run and prints `output`.
  void native_codex(const std::string& output) {
    auto bin = dir.path() / "opt" / "bin";
    write_program(bin / "codex", "#!/bin/sh\necho run >> \"$PROBE_LOG\"\necho '" + output + "'\n");
    set_path({bin});
  }
  std::size_t probes() {
    std::ifstream in(probe_log);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
  }
  std::string npm_package_argument() {
    std::ifstream in(npm_log);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("@openai/codex@", 0) == 0) return line;
    }
    return "";
  }
  lib::ReplyText install(const Json& version) {
    Json args = {{"id", "codex"}, {"mirror", false}};
    if (!version.is_null()) args["version"] = version;
    return app.call("install", args);
  }
};

// The registry's latest answer for Codex CLI, from a local server standing in for the registry.
class InstallFlow : public ::testing::Test {
 protected:
  InstallFlow() : registry_(codex_registry, {.names = {"registry.npmjs.org"}}) {
    http::set_settings(registry_.settings({"registry.npmjs.org:443"}));
  }
  ~InstallFlow() override { http::set_settings({}); }

  HttpsServer registry_;
};

TEST_F(InstallFlow, TheVersionGuardDetectsOnlyWhenTheVersionDiffers) {
  const std::string other_source = "已存在其他来源或多处安装，请通过原渠道更新。";
  struct Case {
    const char* name;
    std::optional<std::string> installed_output;  // a Codex CLI outside npm, or none
    Json version;
    std::string reply;
    std::size_t probes;  // runs of the installed command
  };
  const std::vector<Case> cases = {
      // Equal to the target: no detection; the install itself then finds the foreign tool.
      {"equal", "codex-cli 1.0.0", "1.2.3", error_text(other_source), 1},
      {"differs, readable", "codex-cli 1.0.0", "1.0.0", error_text("可用版本已变化，请重新检查更新。"), 1},
      // Without a readable version the guard lets the install go on to its own checks.
      {"differs, unreadable", "broken", "1.0.0", error_text(other_source), 2},
      {"absent", "codex-cli 1.0.0", nullptr, error_text(other_source), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerWorld world;
    if (c.installed_output) world.native_codex(*c.installed_output);
    EXPECT_EQ(world.install(c.version).json, c.reply);
    EXPECT_EQ(world.probes(), c.probes);
    EXPECT_FALSE(fs::exists(world.npm_log)) << "npm must not run";
  }
}

TEST_F(InstallFlow, InstallsTheTargetVersionNotTheOfferedOne) {
  InstallerWorld world;
  // A cancel left from before the install is forgotten.
  world.app.handle().jobs().cancel->store(true);
  EXPECT_EQ(world.install("0.9.0").json, "null");
  EXPECT_EQ(world.npm_package_argument(), "@openai/codex@1.2.3");
  EXPECT_TRUE(fs::is_symlink(world.home / ".local/bin/codex"));
  std::vector<std::string> stages;
  for (const auto& event : world.app.ui.events()) {
    if (event.name == "download-progress") stages.push_back(event.payload["stage"].get<std::string>());
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"确认安装版本", "检查本机环境", "正在从 npm 官方源下载并安装 CLI",
                                              "下载完成，正在验证版本", "版本验证通过，正在切换命令",
                                              "CLI 安装完成，正在确认结果"}));
  Json status = Json::parse(world.app.call("detect", {{"id", "codex"}}).json);
  EXPECT_EQ(status["source"], "npm");
  EXPECT_EQ(status["version"], "1.2.3");
}

TEST_F(InstallFlow, BusyRuntimeAndDesktop) {
  InstallerWorld world;
  {
    auto permit = world.app.handle().jobs().try_take();
    ASSERT_TRUE(permit);
    world.app.handle().jobs().cancel->store(true);
    EXPECT_EQ(world.install(nullptr).json, error_text(app::BUSY_MESSAGE));
    EXPECT_TRUE(world.app.handle().jobs().cancel->load()) << "a refused install changes nothing";
  }
  {
    // Another of our processes runs a long job or a configure: it holds their lock file.
    auto other = world.app.ports.fs->lock_file(world.dir.path() / "data/cc.razozuz.desktop/config.lock",
                                               std::chrono::milliseconds(0));
    ASSERT_TRUE(other);
    EXPECT_EQ(world.install(nullptr).json, error_text(app::BUSY_MESSAGE));
    EXPECT_FALSE(fs::exists(world.npm_log)) << "npm must not run";
    EXPECT_TRUE(world.app.handle().jobs().try_take()) << "the permit is released";
  }
  // Node.js under a version manager is not updated here.
  write_program(world.home / ".nvm/versions/node/v20.1.0/bin/node", "#!/bin/sh\necho v20.1.0\n");
  world.set_path({world.home / ".nvm/versions/node/v20.1.0/bin"});
  EXPECT_EQ(world.app.call("install", {{"id", "node"}, {"mirror", false}}).json,
            error_text("请使用现有版本管理器安装 Node.js。"));
  // nvm's version is found off PATH too, as a program started from the desktop menu sees it.
  world.set_path({});
  EXPECT_EQ(world.app.call("install", {{"id", "node"}, {"mirror", false}}).json,
            error_text("请使用现有版本管理器安装 Node.js。"));
  fs::remove_all(world.home / ".nvm");
  {
    // Any other Node.js goes to the runtime branch: both distribution bases answer 404 here.
    HttpsServer dist([](const HttpRequest&) { return Reply::text(404, "no"); },
                     {.names = {"nodejs.org", "npmmirror.com"}});
    http::set_settings(dist.settings({"nodejs.org:443", "npmmirror.com:443"}));
    EXPECT_EQ(world.app.call("install", {{"id", "node"}, {"mirror", false}}).json,
              error_text("下载失败，请检查网络或使用浏览器从官网下载"));
    http::set_settings(registry_.settings({"registry.npmjs.org:443"}));
    EXPECT_EQ(dist.requests().size(), 2u) << "the index of each base, once";
  }
  // The desktop applications have no build for this system: refused before any download.
  EXPECT_EQ(world.app.call("install", {{"id", "workbuddy"}, {"mirror", false}}).json,
            error_text("当前平台暂不支持此安装包"));
  EXPECT_EQ(world.app.call("install", {{"id", "codex-app"}, {"mirror", false}}).json,
            error_text("当前平台暂不支持此安装包"));
  EXPECT_EQ(world.app.call("install", {{"id", "nope"}, {"mirror", false}}).json,
            error_text("未找到应用，请刷新应用中心。"));
}

TEST(Detect, EveryKindHasItsShape) {
  InstallerWorld world;
  auto keys = [](const Json& object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
  };
  const std::vector<std::string> cli_keys = {"canInstall", "needsPath", "npmVersion", "path",
                                             "source",     "version",   "warning"};
  for (const char* id : {"codex-app", "workbuddy"}) {
    Json status = Json::parse(world.app.call("detect", {{"id", id}}).json);
    EXPECT_EQ(status["canInstall"], false) << id;
    EXPECT_EQ(status["source"], "desktop") << id;
    EXPECT_TRUE(status["version"].is_null()) << id;
    EXPECT_EQ(status["warning"], "当前平台暂不支持此安装包") << id;
    EXPECT_NE(status.contains("config"), status.contains("configError")) << id;
    EXPECT_EQ(status.size(), 5u) << status.dump();
  }
  Json node = Json::parse(world.app.call("detect", {{"id", "node"}}).json);
  EXPECT_EQ(keys(node), cli_keys);
  EXPECT_EQ(node["source"], "native");
  EXPECT_TRUE(node["npmVersion"].is_string());
  for (const char* id : {"claude", "codex"}) {
    Json status = Json::parse(world.app.call("detect", {{"id", id}}).json);
    EXPECT_EQ(status["source"], "none") << id;
    EXPECT_EQ(status.size(), 8u) << status.dump();
    EXPECT_NE(status.contains("config"), status.contains("configError")) << id;
  }
  EXPECT_EQ(world.app.call("detect", {{"id", "nope"}}).json, error_text("未找到应用，请刷新应用中心。"));
  world.app.ports.folders.profile_dir.reset();
  EXPECT_EQ(world.app.call("detect", {{"id", "node"}}).json, error_text("无法定位用户目录"));
}

TEST(FixPath, TakesThePermitAndMarksTheProfile) {
  PathFixedReset reset;
  InstallerWorld world;
  {
    auto permit = world.app.handle().jobs().try_take();
    EXPECT_EQ(world.app.call("fix_path").json, error_text(app::BUSY_MESSAGE));
    EXPECT_FALSE(fs::exists(world.home / ".profile"));
    EXPECT_FALSE(cli::path_fixed().load());
  }
  {
    auto other = world.app.ports.fs->lock_file(world.dir.path() / "data/cc.razozuz.desktop/config.lock",
                                               std::chrono::milliseconds(0));
    ASSERT_TRUE(other);
    EXPECT_EQ(world.app.call("fix_path").json, error_text(app::BUSY_MESSAGE));
    EXPECT_FALSE(fs::exists(world.home / ".profile"));
  }
  EXPECT_EQ(world.app.call("fix_path").json, "null");
  EXPECT_TRUE(cli::path_fixed().load());
  std::ifstream in(world.home / ".profile");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find((world.home / ".local/bin").string()), std::string::npos);
  EXPECT_TRUE(world.app.handle().jobs().try_take()) << "the permit is released";
}

// Every long job turns away while another of our processes holds the lock across processes,
// before it does anything, with the busy message.
TEST(LongJobs, EachTurnsAwayWhileAnotherProcessHoldsTheLock) {
  InstallerWorld world;
  auto other = world.app.ports.fs->lock_file(world.dir.path() / "data/cc.razozuz.desktop/config.lock",
                                             std::chrono::milliseconds(0));
  ASSERT_TRUE(other);
  const std::pair<const char*, Json> calls[] = {
      {"install", {{"id", "codex"}, {"mirror", false}, {"version", nullptr}}},
      {"fix_path", Json::object()},
      {"quit_after_install", {{"id", "codex-app"}}},
      {"restart_desktop", {{"id", "workbuddy"}}},
      {"update_self", {{"version", "9.9.9"}}},
  };
  for (const auto& [command, args] : calls) {
    EXPECT_EQ(world.app.call(command, args).json, error_text(app::BUSY_MESSAGE)) << command;
  }
  EXPECT_FALSE(fs::exists(world.npm_log));
  EXPECT_TRUE(world.app.handle().jobs().try_take()) << "the permit is released";
}

}  // namespace
}  // namespace rz::test
