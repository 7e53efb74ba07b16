// The Windows terminal and PATH repair start Windows PowerShell, which wine does not have: a
// PowerShell that cannot be started must be reported, and must leave the repair undone; one
// that never ends is ended at the time-out with everything it started. The script texts
// themselves are checked in the Linux unit tests.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli/layout.h"
#include "cli/probe.h"
#include "cli/terminal.h"
#include "cli/terminal_os.h"
#include "cli/windows/path_script.h"
#include "platform/process.h"
#include "platform/system_ports.h"
#include "support/fakes.h"
#include "support/run.h"
#include "support/temp_dir.h"

namespace rz::cli {
namespace {

TEST(WindowsTerminal, APowerShellThatCannotStartIsReported) {
  test::TempDir dir;
  test::FakeEnvironment env;
  env.vars["SystemRoot"] = (dir.path() / "no-windows").string();
  env.vars["APPDATA"] = (dir.path() / "AppData" / "Roaming").string();
  test::FakeFolders folders;
  folders.profile_dir = dir.path();
  const System system{env, folders, native_layout()};
  platform::NativeSecureFs fs;

  path_fixed().store(false);
  EXPECT_EQ(fix_user_path(system, fs), fail("添加 PATH 失败，请手动将 %APPDATA%\\npm 加入用户 PATH。"));
  EXPECT_FALSE(path_fixed().load());

  EXPECT_EQ(launch_terminal(system, TerminalLaunch{dir.path(), dir.path() / "codex.exe", "", dir.path().string()}),
            fail("无法打开 Windows PowerShell"));
}

// A PATH script that hangs (the stand-in PowerShell starts a child of its own and waits for it
// forever) is a failed repair once the time-out passes, and neither it nor its child is left.
TEST(WindowsTerminal, AHungPathScriptIsEndedAtTheTimeOut) {
  using namespace std::chrono_literals;
  test::TempDir dir;
  const std::filesystem::path v1 = dir.path() / "Windows" / "System32" / "WindowsPowerShell" / "v1.0";
  std::filesystem::create_directories(v1);
  std::filesystem::copy_file(test::build_dir() / "tests" / "razozuz-test-sleeper.exe", v1 / "powershell.exe");
  test::FakeEnvironment env;
  env.vars["SystemRoot"] = (dir.path() / "Windows").string();
  test::FakeFolders folders;
  folders.profile_dir = dir.path();
  const System system{env, folders, native_layout()};
  const std::filesystem::path pid_file = dir.path() / "child.pid";
  platform::set_environment_variable("RAZOZUZ_SLEEPER_SPAWN", "1");
  platform::set_environment_variable("RAZOZUZ_SLEEPER_PID_FILE", pid_file.string());

  const auto start = std::chrono::steady_clock::now();
  const Status repaired = run_path_script(system, dir.path() / "npm", 3s);
  const auto took = std::chrono::steady_clock::now() - start;
  platform::set_environment_variable("RAZOZUZ_SLEEPER_SPAWN", std::nullopt);
  platform::set_environment_variable("RAZOZUZ_SLEEPER_PID_FILE", std::nullopt);

  EXPECT_EQ(repaired, fail("添加 PATH 失败，请手动将 %APPDATA%\\npm 加入用户 PATH。"));
  EXPECT_GE(took, 3s);
  EXPECT_LT(took, 20s);
  ASSERT_TRUE(std::filesystem::exists(pid_file)) << "the stand-in's child did not start within the time-out";
  const auto child_pid = static_cast<DWORD>(std::stoul(test::read_file(pid_file)));
  HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, child_pid);
  if (child) {
    const DWORD ended = WaitForSingleObject(child, 5000);
    EXPECT_EQ(ended, WAIT_OBJECT_0) << "the script's child outlived the time-out";
    if (ended != WAIT_OBJECT_0) TerminateProcess(child, 1);
    CloseHandle(child);
  }
}

}  // namespace
}  // namespace rz::cli
