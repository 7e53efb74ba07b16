#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "app/messages.h"
#include "support/app_fixture.h"
#include "support/temp_dir.h"

namespace rz::lib {
namespace {

std::string error_text(const std::string& message) { return Json(message).dump(); }

TEST(InstallGuide, PinsOnceAndUnpinsOnlyWhatItPinned) {
  test::AppFixture app;
  auto& window = app.ui.main_window;
  window.minimized = true;
  window.visible = false;
  EXPECT_EQ(app.call("install_guide", {{"active", true}}).json, "null");
  EXPECT_FALSE(window.minimized);
  EXPECT_TRUE(window.visible);
  EXPECT_TRUE(window.on_top);
  EXPECT_TRUE(window.focused);
  EXPECT_EQ(app.call("install_guide", {{"active", true}}).json, "null");
  EXPECT_EQ(window.set_on_top_calls, 1);
  EXPECT_EQ(app.call("install_guide", {{"active", false}}).json, "null");
  EXPECT_FALSE(window.on_top);
  EXPECT_EQ(app.call("install_guide", {{"active", false}}).json, "null");
  EXPECT_EQ(window.set_on_top_calls, 2);

  // Already on top for another reason: left alone, and never unpinned.
  window.on_top = true;
  app.call("install_guide", {{"active", true}});
  app.call("install_guide", {{"active", false}});
  EXPECT_TRUE(window.on_top);
  EXPECT_EQ(window.set_on_top_calls, 2);
}

TEST(InstallGuide, AFailedUnpinKeepsThePin) {
  test::AppFixture app;
  auto& window = app.ui.main_window;
  app.call("install_guide", {{"active", true}});
  window.fail_set_on_top = true;
  EXPECT_EQ(app.call("install_guide", {{"active", false}}).json, error_text("无法取消置顶"));
  window.fail_set_on_top = false;
  EXPECT_EQ(app.call("install_guide", {{"active", false}}).json, "null");
  EXPECT_FALSE(window.on_top);
}

TEST(DesktopCommands, PermitAndRecords) {
  test::AppFixture app;
  EXPECT_EQ(app.call("desktop_running", {{"id", "workbuddy"}}).json, "false");
  // Only the two desktop applications have lifecycle actions.
  EXPECT_EQ(app.call("desktop_running", {{"id", "nope"}}).json, error_text("无法识别桌面应用"));
  EXPECT_EQ(app.call("desktop_running", {{"id", "claude"}}).json, error_text("无法识别桌面应用"));
  EXPECT_EQ(app.call("restart_desktop", {{"id", "claude"}}).json, error_text("无法识别桌面应用"));
  {
    auto permit = app.handle().jobs().try_take();
    EXPECT_EQ(app.call("quit_after_install", {{"id", "workbuddy"}}).json, error_text(app::BUSY_MESSAGE));
    EXPECT_EQ(app.call("restart_desktop", {{"id", "workbuddy"}}).json, error_text(app::BUSY_MESSAGE));
    permit->last_install() = app::LastInstall{"workbuddy", "/tmp/x.exe", app.ports.clock.now()};
  }
  // A record for another application is consumed too.
  EXPECT_EQ(app.call("quit_after_install", {{"id", "codex-app"}}).json, "false");
  EXPECT_FALSE(app.handle().jobs().try_take()->last_install().has_value());
  // Restarting looks for the installation first.
  EXPECT_EQ(app.call("restart_desktop", {{"id", "codex-app"}}).json,
            error_text("未找到已安装的应用，请检查安装位置。"));
}

TEST(Launch, RefusalsInOrder) {
  test::AppFixture app;
  test::TempDir dir;
  const std::vector<std::pair<Json, std::string>> cases = {
      {{{"id", "node"}, {"workspace", false}, {"directory", dir.path().string()}}, "该应用不支持启动"},
      {{{"id", "codex-app"}, {"workspace", false}}, "未找到已安装的应用"},
      {{{"id", "codex"}, {"workspace", false}}, "请选择文件夹。"},
      {{{"id", "codex"}, {"workspace", false}, {"directory", "projects"}}, "该目录无法访问。"},
      {{{"id", "codex"}, {"workspace", false}, {"directory", (dir.path() / "missing").string()}}, "该目录无法访问。"},
      {{{"id", "gone"}, {"workspace", false}}, "未找到应用，请刷新应用中心。"},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(app.call("launch", args).json, error_text(message)) << args.dump();
  }
}

// An npm install of Codex CLI in ~/.local, and a terminal that records what it was asked to run.
struct LaunchWorld {
  test::TempDir dir;
  std::filesystem::path home = dir.path() / "home";
  std::filesystem::path package = home / ".local/lib/node_modules/@openai/codex";
  std::filesystem::path record = dir.path() / "terminal.txt";
  test::AppFixture app;

  LaunchWorld() {
    std::filesystem::create_directories(package / "bin");
    std::ofstream(package / "package.json") << R"({"bin":{"codex":"bin/codex.js"}})";
    std::ofstream(package / "bin/codex.js") << "console.log('codex-cli 1.0.0')\n";
    chmod((package / "bin/codex.js").c_str(), 0755);
    std::filesystem::create_directories(home / ".local/bin");
    std::filesystem::create_symlink("../lib/node_modules/@openai/codex/bin/codex.js", home / ".local/bin/codex");
    auto terminal =
        dir.write("fake-terminal",
                  "#!/bin/sh\nprintf '%s\\n%s\\n%s\\n%s\\n' \"$1\" \"$RAZOZUZ_DIR\" \"$RAZOZUZ_EXE\" "
                  "\"$RAZOZUZ_SCRIPT\" > '" +
                      record.string() + ".part'\nmv '" + record.string() + ".part' '" + record.string() + "'\n");
    chmod(terminal.c_str(), 0755);
    app.ports.folders.profile_dir = home;
    app.ports.env.vars["PATH"] = "/usr/bin:/bin";
    app.ports.env.vars["TERMINAL"] = terminal.string();
  }
  // The terminal's recorded lines: its first argument, RAZOZUZ_DIR, RAZOZUZ_EXE, RAZOZUZ_SCRIPT.
  std::vector<std::string> terminal_lines() {
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::filesystem::remove(record);
    return lines;
  }
};

TEST(Launch, InTheWorkspaceFolderWhateverTheDirectory) {
  LaunchWorld world;
  auto documents = world.dir.path() / "documents";
  std::filesystem::create_directories(documents);
  world.app.ports.folders.documents_dir = documents;
  world.app.ports.folders.local_app_data_dir = world.dir.path() / "data";
  auto elsewhere = world.dir.path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  auto reply = world.app.call("launch", {{"id", "codex"}, {"workspace", true}, {"directory", elsewhere.string()}});
  ASSERT_EQ(reply.json, "null");
  auto lines = world.terminal_lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], (documents / "Razozuz").string());
  EXPECT_TRUE(std::filesystem::is_directory(documents / "Razozuz"));
  EXPECT_EQ(lines[3], (world.package / "bin/codex.js").string());
}

TEST(Launch, OpensTheTerminalWithTheResolvedCommand) {
  test::TempDir dir;
  auto home = dir.path() / "home";
  auto package = home / ".local/lib/node_modules/@openai/codex";
  std::filesystem::create_directories(package);
  std::ofstream(package / "package.json") << R"({"bin":{"codex":"bin/codex.js"}})";
  std::filesystem::create_directories(package / "bin");
  std::ofstream(package / "bin/codex.js") << "console.log('codex-cli 1.0.0')\n";
  chmod((package / "bin/codex.js").c_str(), 0755);  // npm makes its commands executable
  std::filesystem::create_directories(home / ".local/bin");
  std::filesystem::create_symlink("../lib/node_modules/@openai/codex/bin/codex.js", home / ".local/bin/codex");
  auto record = dir.path() / "terminal.txt";
  auto terminal =
      dir.write("fake-terminal",
                "#!/bin/sh\nprintf '%s\\n%s\\n%s\\n%s\\n' \"$1\" \"$RAZOZUZ_DIR\" \"$RAZOZUZ_EXE\" "
                "\"$RAZOZUZ_SCRIPT\" > '" +
                    record.string() + ".part'\nmv '" + record.string() + ".part' '" + record.string() + "'\n");
  chmod(terminal.c_str(), 0755);
  auto project = dir.path() / "my project & 项目";
  std::filesystem::create_directories(project);

  test::AppFixture app;
  app.ports.folders.profile_dir = home;
  app.ports.env.vars["PATH"] = "/usr/bin:/bin";
  app.ports.env.vars["TERMINAL"] = terminal.string();
  auto reply = app.call("launch", {{"id", "codex"}, {"workspace", false}, {"directory", project.string()}});
  EXPECT_EQ(reply.json, "null");
  for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"-e", project.string(), "/usr/bin/node", (package / "bin/codex.js").string()}));

  auto unsafe = dir.path() / "line\nbreak";
  std::filesystem::create_directories(unsafe);
  EXPECT_EQ(app.call("launch", {{"id", "codex"}, {"workspace", false}, {"directory", unsafe.string()}}).json,
            error_text("文件夹或命令路径包含终端无法安全处理的字符。"));
}

}  // namespace
}  // namespace rz::lib
