// Installing the Node.js runtime through the harness and the program's own start-up, from a
// local stand-in for the Node.js distribution: the pick from the index, the checksum, the
// safe unpacking, the switch of the runtime in use, and what `detect node` sees afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "core/json.h"
#include "node_dist.h"
#include "platform/owner_file.h"
#include "support/app_fixture.h"
#include "support/fake_npm.h"
#include "support/process_state.h"
#include "support/run.h"
#include "support/tar_xz.h"
#include "support/temp_dir.h"
#include "throwaway_user.h"

namespace rz::test {
namespace {

namespace fs = std::filesystem;

std::string runtime_archive(const std::string& version, std::vector<TarItem> extra = {}) {
  const std::string top = "node-v" + version + "-linux-x64";
  std::vector<TarItem> items = {
      {TarItem::Dir, top, "", 0755},
      {TarItem::File, top + "/bin/node", "#!/bin/sh\necho v" + version + "\n", 0755},
      {TarItem::File, top + "/lib/node_modules/npm/bin/npm-cli.js", "#!/bin/sh\necho 10.9.2\n", 0755},
      {TarItem::Symlink, top + "/bin/npm", "../lib/node_modules/npm/bin/npm-cli.js"},
  };
  items.insert(items.end(), extra.begin(), extra.end());
  return xz_compress(tar_bytes(items));
}

// A runtime for installing CLI tools through: its npm is the stand-in npm (support/fake_npm.h),
// which also appends the path it was started as to $RUNTIME_NPM_CALLS; its node answers
// "--version" and, for `node SCRIPT`, prints the text of the script's console.log("...") line.
std::string runtime_with_npm(const std::string& version, const std::string& fake_npm) {
  const std::string top = "node-v" + version + "-linux-x64";
  const std::string node = "#!/bin/sh\nif [ \"$1\" = --version ]; then echo v" + version +
                           "; exit 0; fi\nsed -n 's/^console\\.log(\"\\(.*\\)\")$/\\1/p' \"$1\"\n";
  const std::string npm =
      "#!/bin/sh\nprintf '%s\\n' \"$0\" >> \"$RUNTIME_NPM_CALLS\"\n" + fake_npm.substr(fake_npm.find('\n') + 1);
  return xz_compress(tar_bytes({
      {TarItem::Dir, top, "", 0755},
      {TarItem::File, top + "/bin/node", node, 0755},
      {TarItem::File, top + "/lib/node_modules/npm/bin/npm-cli.js", npm, 0755},
      {TarItem::Symlink, top + "/bin/npm", "../lib/node_modules/npm/bin/npm-cli.js"},
  }));
}

void write_program(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  fs::permissions(file, fs::perms(0755));
}

// What `detect` and `install` answer for a command of the user's own where the runtime's links go.
std::string foreign_command_message(const fs::path& file) {
  return "用户命令目录中的 " + file.string() +
         " 不是 Razozuz 安装的，为免覆盖，无法在此安装 Node.js。请移走或改名该文件后重试。";
}

std::string file_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Invoked {
  Json value;                        // the "ok" value, or null
  std::optional<std::string> error;  // the "error" text
  std::vector<std::string> stages;   // the stages of the progress events, in order
};

class NodeInstall : public ::testing::Test {
 protected:
  NodeInstall() {
    dist.set_index("/dist", NODE_INDEX);
    dist.publish("/dist", "22.12.0", runtime_archive("22.12.0"));
  }

  std::map<std::string, std::string> env() const {
    auto e = home_env(home.path());
    for (const auto& [k, v] : dist.environment()) e[k] = v;
    e["PATH"] = (home.path() / ".local/bin").string();  // no system Node.js in sight
    for (const auto& [k, v] : extra_env) e[k] = v;
    return e;
  }
  Invoked call(const std::string& cmd, const Json& args) {
    auto result = run(invoke_path(), {cmd, args.dump()}, env());
    Invoked out;
    for (const auto& line : result.lines()) {
      Json j = Json::parse(line, nullptr, false);
      if (!j.is_object()) continue;
      if (j.contains("event") && j["payload"].contains("stage")) out.stages.push_back(j["payload"]["stage"]);
      if (j.contains("ok")) out.value = j["ok"];
      if (j.contains("error")) out.error = j["error"].get<std::string>();
    }
    EXPECT_TRUE(out.error || !result.out.empty()) << result.out;
    return out;
  }
  Invoked install(bool mirror = false) { return call("install", {{"id", "node"}, {"mirror", mirror}}); }
  fs::path runtimes() const { return home.path() / "data/cc.razozuz.desktop/runtimes"; }
  std::vector<std::string> runtime_folders() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(runtimes(), ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Nothing is left in the downloads folders after an install, whatever its outcome.
  void expect_no_downloads_left() const {
    for (const auto& dir : {home.path() / "Downloads", home.path() / "data/cc.razozuz.desktop/Downloads"}) {
      std::error_code ec;
      for (const auto& e : fs::recursive_directory_iterator(dir, ec)) ADD_FAILURE() << "left behind: " << e.path();
    }
  }

  TempDir home;
  NodeDist dist;
  std::map<std::string, std::string> extra_env;  // set over env()'s own
};

TEST_F(NodeInstall, InstallsTheLtsAndDetectsIt) {
  auto installed = install();
  ASSERT_FALSE(installed.error) << *installed.error;
  EXPECT_TRUE(installed.value.is_null());
  EXPECT_EQ(dist.requests(),
            (std::vector<std::string>{"nodejs.org /dist/index.json", "nodejs.org /dist/v22.12.0/SHASUMS256.txt",
                                      "nodejs.org /dist/v22.12.0/node-v22.12.0-linux-x64.tar.xz"}));
  // No publisher is checked and no installer opened here: the archive is unpacked for this user.
  const std::vector<std::string> expected_stages = {"正在获取 Node.js LTS 版本", "正在下载安装包",
                                                    "正在校验安装包 SHA-256", "安装包校验通过，正在解压到当前用户目录"};
  std::vector<std::string> distinct;
  for (const auto& s : installed.stages) {
    if (s.starts_with("正在下载 · ")) continue;  // the running byte counts of the download
    if (distinct.empty() || distinct.back() != s) distinct.push_back(s);
  }
  EXPECT_EQ(distinct, expected_stages);
  EXPECT_EQ(runtime_folders(), (std::vector<std::string>{"current", "node-v22.12.0-linux-x64"}));
  expect_no_downloads_left();

  auto detected = call("detect", {{"id", "node"}});
  EXPECT_EQ(detected.value["version"], "22.12.0") << detected.value.dump();
  EXPECT_EQ(detected.value["npmVersion"], "10.9.2");
  EXPECT_EQ(detected.value["path"], (home.path() / ".local/bin/node").string());
  EXPECT_EQ(detected.value["canInstall"], true);
  EXPECT_EQ(fs::canonical(home.path() / ".local/bin/node"),
            fs::canonical(runtimes() / "node-v22.12.0-linux-x64/bin/node"));

  // A newer LTS switches the runtime in use and removes the old folder.
  dist.set_index("/dist", R"([{"version":"v22.13.0","lts":"Jod"},{"version":"v22.12.0","lts":"Jod"}])");
  dist.publish("/dist", "22.13.0", runtime_archive("22.13.0"));
  auto again = install();
  ASSERT_FALSE(again.error) << *again.error;
  EXPECT_EQ(runtime_folders(), (std::vector<std::string>{"current", "node-v22.13.0-linux-x64"}));
  EXPECT_EQ(call("detect", {{"id", "node"}}).value["version"], "22.13.0");
}

// A machine with no Node.js but the one the program installs, whose PATH names neither the
// user's command folder nor any npm: a later CLI install finds the runtime's npm and node
// through the links in ~/.local/bin and installs with them.
TEST_F(NodeInstall, CliInstallsUseTheInstalledRuntime) {
  // The few tools the stand-ins call, in a folder of their own.
  TempDir tools;
  for (const char* tool : {"mkdir", "ln", "chmod", "sed"})
    fs::create_symlink(fs::path("/bin") / tool, tools.path() / tool);
  const std::string fake_npm = file_text(write_fake_npm(tools.path() / "npm-source"));
  extra_env["PATH"] = tools.path().string();
  extra_env["RUNTIME_NPM_CALLS"] = (tools.path() / "npm-calls").string();
  extra_env["FAKE_NPM_LOG"] = (tools.path() / "npm-args").string();
  dist.publish("/dist", "22.12.0", runtime_with_npm("22.12.0", fake_npm));
  dist.override_path("/@openai/codex/latest", Reply::text(200, R"({"name":"@openai/codex","version":"1.2.3"})"));

  auto before = call("detect", {{"id", "node"}});
  EXPECT_TRUE(before.value["version"].is_null()) << before.value.dump();
  auto installed = install();
  ASSERT_FALSE(installed.error) << *installed.error;

  const fs::path bin = home.path() / ".local/bin";
  auto node = call("detect", {{"id", "node"}});
  EXPECT_EQ(node.value["path"], (bin / "node").string()) << node.value.dump();
  EXPECT_EQ(node.value["npmVersion"], "10.9.2") << "the npm probe finds the runtime's npm";
  auto codex_before = call("detect", {{"id", "codex"}});
  EXPECT_TRUE(codex_before.value["version"].is_null()) << codex_before.value.dump();
  EXPECT_EQ(codex_before.value["canInstall"], true);

  auto cli = call("install", {{"id", "codex"}, {"mirror", false}});
  ASSERT_FALSE(cli.error) << *cli.error;
  std::istringstream calls(file_text(tools.path() / "npm-calls"));
  int runs = 0;
  for (std::string line; std::getline(calls, line); ++runs) EXPECT_EQ(line, (bin / "npm").string());
  EXPECT_GE(runs, 2) << "the probe and the install both ran the runtime's npm";
  const std::string args = file_text(tools.path() / "npm-args");
  EXPECT_NE(args.find("install\n"), std::string::npos) << args;
  EXPECT_NE(args.find("@openai/codex@1.2.3\n"), std::string::npos) << args;

  // The installed command runs on the runtime's node and answers the version installed.
  auto codex = call("detect", {{"id", "codex"}});
  EXPECT_EQ(codex.value["version"], "1.2.3") << codex.value.dump();
  EXPECT_EQ(codex.value["source"], "npm");
  EXPECT_EQ(codex.value["path"], (bin / "codex").string());
  expect_no_downloads_left();
}

TEST_F(NodeInstall, RefusesUnsafeOrWrongArchives) {
  ASSERT_FALSE(install().error);
  struct Case {
    const char* what;
    std::string archive;
    std::optional<std::string> sums;  // replaces the SHASUMS text
    std::string message;
  };
  const std::string top = "node-v22.12.0-linux-x64";
  const std::vector<Case> cases = {
      {"a ../ entry", runtime_archive("22.12.0", {{TarItem::File, top + "/../../../../../outside", "x"}}), std::nullopt,
       "安装包内容与数字签名不符，已停止安装"},
      {"a link to /etc", runtime_archive("22.12.0", {{TarItem::Symlink, top + "/etc", "/etc"}}), std::nullopt,
       "安装包内容与数字签名不符，已停止安装"},
      // Inside the unpacked archive, but above the runtime's own folder: the runtimes folder.
      {"a link to ..", runtime_archive("22.12.0", {{TarItem::Symlink, top + "/up", ".."}}), std::nullopt,
       "安装包内容与数字签名不符，已停止安装"},
      {"a checksum that does not match", runtime_archive("22.12.0"),
       std::string(64, 'a') + "  node-v22.12.0-linux-x64.tar.xz\n", "安装包 SHA-256 校验失败，已停止安装"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dist.publish("/dist", "22.12.0", c.archive);
    if (c.sums) dist.set_sums("/dist", "22.12.0", *c.sums);
    auto refused = install();
    EXPECT_EQ(refused.error, c.message);
    EXPECT_EQ(runtime_folders(), (std::vector<std::string>{"current", "node-v22.12.0-linux-x64"}));
    EXPECT_EQ(run(home.path() / ".local/bin/node", {}).out, "v22.12.0\n");
    expect_no_downloads_left();
  }
  for (auto dir : {home.path(), home.path().parent_path(), runtimes().parent_path()})
    EXPECT_FALSE(fs::exists(dir / "outside")) << dir;
}

TEST_F(NodeInstall, SwitchesToTheMirrorOnceAndNeverForAForeignRedirect) {
  // The official index is missing: one switch to the mirror, which serves the same release.
  dist.set_index("/dist", "");
  dist.override_path("/dist/index.json", Reply::text(404, "gone"));
  dist.set_index("/mirrors/node", NODE_INDEX);
  dist.publish("/mirrors/node", "22.12.0", runtime_archive("22.12.0"));
  auto switched = install();
  ASSERT_FALSE(switched.error) << *switched.error;
  EXPECT_EQ(std::count(switched.stages.begin(), switched.stages.end(), "正在尝试备用下载源"), 1);
  EXPECT_EQ(std::count(switched.stages.begin(), switched.stages.end(), "正在获取 Node.js LTS 版本"), 1);
  EXPECT_EQ(dist.requests().back(), "npmmirror.com /mirrors/node/v22.12.0/node-v22.12.0-linux-x64.tar.xz");

  // With the mirror first and its index sent elsewhere: refused, and the official base is not tried.
  dist.override_path("/mirrors/node/index.json", Reply::redirect(302, "https://evil.example/index.json"));
  auto before = dist.requests().size();
  auto foreign = install(true);
  EXPECT_EQ(foreign.error, "下载地址不在官方来源范围内");
  EXPECT_EQ(std::count(foreign.stages.begin(), foreign.stages.end(), "正在尝试备用下载源"), 0);
  auto requests = dist.requests();
  EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<long>(before), requests.end()),
            (std::vector<std::string>{"npmmirror.com /mirrors/node/index.json"}));
}

// A package that the first source fails to deliver comes from the other one; a package that
// arrives but fails its checksum does not (the other source is asked nothing).
TEST_F(NodeInstall, ADownloadCutByTheNetworkSwitchesToTheMirror) {
  dist.override_path("/dist/v22.12.0/node-v22.12.0-linux-x64.tar.xz", Reply::text(404, "gone"));
  dist.set_index("/mirrors/node", NODE_INDEX);
  dist.publish("/mirrors/node", "22.12.0", runtime_archive("22.12.0"));
  auto switched = install();
  ASSERT_FALSE(switched.error) << *switched.error;
  EXPECT_EQ(std::count(switched.stages.begin(), switched.stages.end(), "正在尝试备用下载源"), 1);
  EXPECT_EQ(dist.requests().back(), "npmmirror.com /mirrors/node/v22.12.0/node-v22.12.0-linux-x64.tar.xz");

  dist.set_sums("/mirrors/node", "22.12.0", std::string(64, 'a') + "  node-v22.12.0-linux-x64.tar.xz\n");
  auto before = dist.requests().size();
  auto refused = install(true);
  EXPECT_EQ(refused.error, "安装包 SHA-256 校验失败，已停止安装");
  EXPECT_EQ(std::count(refused.stages.begin(), refused.stages.end(), "正在尝试备用下载源"), 0);
  auto requests = dist.requests();
  for (auto it = requests.begin() + static_cast<long>(before); it != requests.end(); ++it)
    EXPECT_TRUE(it->starts_with("npmmirror.com ")) << *it;
  expect_no_downloads_left();
}

TEST_F(NodeInstall, DesktopApplicationsAnswerAsMissing) {
  for (const char* id : {"codex-app", "workbuddy"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(call("install", {{"id", id}, {"mirror", false}}).error, "当前平台暂不支持此安装包");
    auto detected = call("detect", {{"id", id}});
    EXPECT_TRUE(detected.value["version"].is_null());
    EXPECT_EQ(detected.value["warning"], "当前平台暂不支持此安装包");
    EXPECT_EQ(call("desktop_running", {{"id", id}}).value, false);
    EXPECT_EQ(call("quit_after_install", {{"id", id}}).value, false);
    EXPECT_EQ(call("restart_desktop", {{"id", id}}).error, "未找到已安装的应用，请检查安装位置。");
    EXPECT_EQ(call("launch", {{"id", id}, {"directory", nullptr}, {"workspace", false}}).error, "未找到已安装的应用");
  }
  EXPECT_TRUE(dist.requests().empty()) << "nothing was downloaded";
}

// A node, npm or npx in the user's command folder that this program did not make, a file or a
// link of the user's own, is never replaced: `detect` names it and offers no install, and the
// install stops before anything is downloaded.
TEST_F(NodeInstall, LeavesTheUsersOwnCommandsAloneAndNamesThem) {
  struct Case {
    const char* what;
    const char* command;
    bool link;
  };
  const std::vector<Case> cases = {
      {"a node of the user's own", "node", false},
      {"an npm of the user's own", "npm", false},
      {"a link of the user's own", "npx", true},
  };
  const fs::path bin = home.path() / ".local/bin";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(bin);
    const fs::path mine = home.path() / "tools" / c.command;
    write_program(mine, "#!/bin/sh\necho v20.0.0\n");
    const fs::path at = bin / c.command;
    fs::create_directories(bin);
    if (c.link) fs::create_symlink(mine, at);
    else fs::copy_file(mine, at);

    auto detected = call("detect", {{"id", "node"}});
    EXPECT_EQ(detected.value["canInstall"], false) << detected.value.dump();
    ASSERT_TRUE(detected.value["warning"].is_string()) << detected.value.dump();
    EXPECT_NE(detected.value["warning"].get<std::string>().find(foreign_command_message(at)), std::string::npos)
        << detected.value.dump();
    EXPECT_EQ(install().error, foreign_command_message(at));
    EXPECT_TRUE(dist.requests().empty()) << "nothing was downloaded";
    if (c.link) EXPECT_EQ(fs::read_symlink(at), mine);
    else EXPECT_EQ(file_text(at), file_text(mine));
    EXPECT_FALSE(fs::exists(runtimes()));
  }
}

// A distribution's Node.js first on PATH beside the runtime this program installed: the runtime
// is still the program's own to update.
TEST_F(NodeInstall, UpdatesItsOwnRuntimeBesideTheSystemsNodeJs) {
  ASSERT_FALSE(install().error);
  TempDir system;
  write_program(system.path() / "node", "#!/bin/sh\necho v18.19.0\n");
  write_program(system.path() / "npm", "#!/bin/sh\necho 9.2.0\n");
  extra_env["PATH"] = system.path().string() + ":" + (home.path() / ".local/bin").string();
  auto detected = call("detect", {{"id", "node"}});
  EXPECT_EQ(detected.value["path"], (system.path() / "node").string()) << detected.value.dump();
  EXPECT_EQ(detected.value["canInstall"], true) << detected.value.dump();

  dist.set_index("/dist", R"([{"version":"v22.13.0","lts":"Jod"},{"version":"v22.12.0","lts":"Jod"}])");
  dist.publish("/dist", "22.13.0", runtime_archive("22.13.0"));
  auto updated = install();
  ASSERT_FALSE(updated.error) << *updated.error;
  EXPECT_EQ(runtime_folders(), (std::vector<std::string>{"current", "node-v22.13.0-linux-x64"}));
  EXPECT_EQ(run(home.path() / ".local/bin/node", {}).out, "v22.13.0\n");
  EXPECT_EQ(run(system.path() / "node", {}).out, "v18.19.0\n");
}

// A program killed while it unpacks the runtime leaves its unpack folder; the next install
// takes it away.
TEST_F(NodeInstall, TheNextInstallRemovesWhatAKilledUnpackingLeft) {
  const std::string top = "node-v22.12.0-linux-x64";
  std::vector<TarItem> many;
  for (int i = 0; i < 8000; ++i) many.push_back({TarItem::File, top + "/lib/many/f" + std::to_string(i), "x"});
  dist.publish("/dist", "22.12.0", runtime_archive("22.12.0", many));
  // The archive's files are being written: its folder stands somewhere in an unpack folder.
  auto unpacking = [&] {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(runtimes(), ec)) {
      if (!entry.path().filename().string().starts_with(".unpack-")) continue;
      if (fs::exists(entry.path() / top / "lib/many", ec)) return true;
      for (const auto& inner : fs::directory_iterator(entry.path(), ec)) {
        if (fs::exists(inner.path() / top / "lib/many", ec)) return true;
      }
    }
    return false;
  };
  // The harness killed once it is seen unpacking; a run that ended first is tried again afresh.
  std::vector<std::string> left;
  for (int attempt = 0; attempt < 5 && left.empty(); ++attempt) {
    fs::remove_all(home.path() / "data");
    fs::remove_all(home.path() / ".local");
    pid_t harness =
        start_in_background(invoke_path().string(), {"install", Json{{"id", "node"}, {"mirror", false}}.dump()}, env());
    ASSERT_GT(harness, 0);
    bool caught = false;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         !caught && std::chrono::steady_clock::now() < deadline;) {
      caught = unpacking();
      if (!caught) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(harness, SIGKILL);
    waitpid(harness, nullptr, 0);
    if (caught) left = runtime_folders();
    if (!left.empty() && !left[0].starts_with(".unpack-")) left.clear();  // it had ended already
  }
  ASSERT_EQ(left.size(), 1u) << "no unpacking was caught and killed";
  EXPECT_TRUE(left[0].starts_with(".unpack-")) << left[0];

  dist.publish("/dist", "22.12.0", runtime_archive("22.12.0"));
  auto again = install();
  ASSERT_FALSE(again.error) << *again.error;
  EXPECT_EQ(runtime_folders(), (std::vector<std::string>{"current", "node-v22.12.0-linux-x64"}));
}

// Where the download and data folders keep no extended attributes (ramfs here), the download's
// origin mark is left off and the runtime installs all the same.
TEST_F(NodeInstall, InstallsWhereFilesKeepNoExtendedAttributes) {
  fs::create_directories(home.path() / "data");
  fs::create_directories(home.path() / "Downloads");
  const fs::path script = home.path() / "calls.jsonl";
  std::ofstream(script) << Json{{"cmd", "install"}, {"args", {{"id", "node"}, {"mirror", false}}}}.dump() << "\n"
                        << Json{{"cmd", "detect"}, {"args", {{"id", "node"}}}}.dump() << "\n";
  // A mount namespace of its own, so the mounts end with the program.
  const std::string mounted =
      "for dir in data Downloads; do /bin/mount -t ramfs none \"$1/$dir\" || exit 77; done; shift; exec \"$@\"";
  auto ran = run("/usr/bin/unshare",
                 {"--mount", "/bin/sh", "-c", mounted, "sh", home.path().string(), invoke_path().string(), "--script",
                  script.string()},
                 env());
  if (ran.status == 77 || (ran.status != 0 && ran.out.empty())) GTEST_SKIP() << "no mount namespace or ramfs here";
  std::vector<Json> answers;
  for (const auto& line : ran.lines()) {
    Json j = Json::parse(line, nullptr, false);
    if (j.is_object() && (j.contains("ok") || j.contains("error"))) answers.push_back(j);
  }
  ASSERT_EQ(answers.size(), 2u) << ran.out;
  EXPECT_EQ(answers[0], Json({{"ok", nullptr}}));
  EXPECT_EQ(answers[1]["ok"]["version"], "22.12.0") << answers[1].dump();
}

// The start-up sweep takes away the unpack folders of programs that ended, and only those.
TEST(RuntimeStartup, SweepsUnpackFoldersOfEndedPrograms) {
  TempDir dir;
  const fs::path runtimes = dir.path() / "data/cc.razozuz.desktop/runtimes";
  auto unpack_folder = [&](const std::string& name, const std::string& owner) {
    fs::create_directories(runtimes / name / "files/node-v22.12.0-linux-x64/bin");
    std::ofstream(runtimes / name / platform::OWNER_FILE, std::ios::binary) << owner;
  };
  const auto self = platform::current_process();
  const std::string boot = self.start.substr(0, self.start.find('/'));
  unpack_folder(".unpack-Ended1", platform::owner_record({4194305, boot + "/1"}));  // above any pid_max
  unpack_folder(".unpack-Alive1", platform::owner_record(self));
  {
    AppFixture app;
    use_throwaway_user(app, dir.path());
    EXPECT_EQ(app.call("detect", {{"id", "codex-app"}}).ok, true);
  }  // the application's pools finish the sweep as it ends
  EXPECT_FALSE(fs::exists(runtimes / ".unpack-Ended1"));
  EXPECT_TRUE(fs::exists(runtimes / ".unpack-Alive1"));
}

}  // namespace
}  // namespace rz::test
