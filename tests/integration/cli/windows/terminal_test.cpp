// The Windows terminal and PATH repair start Windows PowerShell, which wine does not have: a
// PowerShell that cannot be started must be reported, and must leave the repair undone. The
// script texts themselves are checked in the Linux unit tests.
#include <gtest/gtest.h>

#include "cli/layout.h"
#include "cli/probe.h"
#include "cli/terminal.h"
#include "cli/terminal_os.h"
#include "platform/system_ports.h"
#include "support/fakes.h"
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

}  // namespace
}  // namespace rz::cli
