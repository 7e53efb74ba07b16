// PATH repair through the marked block in ~/.profile, and the checks before a terminal opens.
#include <gtest/gtest.h>

#include "cli/probe.h"
#include "cli/terminal.h"
#include "cli_fixture.h"
#include "support/run.h"

namespace rz::cli {
namespace {

namespace fs = std::filesystem;
using test::CliWorld;

struct PathFixedReset {
  ~PathFixedReset() { path_fixed().store(false); }
};

// PATH as a login shell has it after reading the profile.
std::string path_after_profile(const fs::path& profile) {
  auto result = rz::test::run("/bin/sh", {"-c", ". \"$1\"; printf %s \"$PATH\"", "sh", profile.string()},
                              {{"PATH", "/usr/bin:/bin"}});
  return result.out;
}

TEST(FixUserPath, AddsTheBlockOnceInAnyProfile) {
  PathFixedReset reset;
  struct Case {
    const char* name;
    std::optional<std::string> profile;  // absent: no ~/.profile yet
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt},
      {"empty", std::string()},
      {"lf", std::string("# my profile\nexport EDITOR=vi\n")},
      {"no final newline", std::string("export EDITOR=vi")},
      {"crlf", std::string("# written on Windows\r\nexport EDITOR=vi\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    path_fixed().store(false);
    CliWorld world;
    const fs::path profile = world.home / ".profile";
    if (c.profile) world.dir.write("home/.profile", *c.profile);
    rz::test::FakePorts ports;
    ASSERT_EQ(fix_user_path(world.system(), *ports.fs), ok());
    EXPECT_TRUE(path_fixed().load());
    std::string once = world.dir.read("home/.profile");
    EXPECT_EQ(once.rfind(c.profile.value_or(""), 0), 0u) << "the user's lines come first, unchanged";
    const fs::path bin = world.home / ".local/bin";
    EXPECT_EQ(path_after_profile(profile).rfind(bin.string() + ":", 0), 0u) << once;

    ASSERT_EQ(fix_user_path(world.system(), *ports.fs), ok());
    EXPECT_EQ(world.dir.read("home/.profile"), once);
  }
}

TEST(FixUserPath, Failures) {
  PathFixedReset reset;
  rz::test::FakePorts ports;
  {
    CliWorld world;
    world.folders.profile_dir.reset();
    EXPECT_EQ(fix_user_path(world.system(), *ports.fs), fail("无法定位用户目录"));
  }
  {
    // A profile that is a link is not written through.
    CliWorld world;
    auto real = world.dir.write("dotfiles/profile", "export EDITOR=vi\n");
    fs::create_symlink(real, world.home / ".profile");
    EXPECT_EQ(fix_user_path(world.system(), *ports.fs),
              fail("添加 PATH 失败，请手动将 " + (world.home / ".local/bin").string() + " 加入 PATH。"));
    EXPECT_FALSE(path_fixed().load());
    EXPECT_EQ(world.dir.read("dotfiles/profile"), "export EDITOR=vi\n");
  }
}

TEST(OpenCliTerminal, ChecksInOrder) {
  CliWorld world;
  auto project = world.dir.path() / "project";
  fs::create_directories(project);
  auto file = world.dir.write("file.txt", "x");
  world.set_path({});
  struct Case {
    std::string id;
    fs::path folder;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"nope", "relative", "不支持的命令行应用"},
      {"codex", "relative", "请选择存在的项目文件夹"},
      {"codex", file, "请选择存在的项目文件夹"},
      {"codex", project, "找不到已安装的命令，请重新检测"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(open_cli_terminal(world.system(), c.id, c.folder), fail(c.message)) << c.id << " " << c.folder;
  }
  world.folders.profile_dir.reset();
  EXPECT_EQ(open_cli_terminal(world.system(), "codex", project), fail("无法定位用户目录"));
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// The Windows build runs these exactly; each continuation line keeps its indentation.
TEST(PowerShellScripts, FixedTexts) {
  const std::string twelve(12, ' '), sixteen(16, ' ');
  EXPECT_EQ(lines_of(POWERSHELL_TERMINAL_SCRIPT),
            (std::vector<std::string>{
                "Set-Location -LiteralPath $env:RAZOZUZ_DIR -ErrorAction Stop",
                twelve + "if ($env:RAZOZUZ_SCRIPT) { & $env:RAZOZUZ_EXE $env:RAZOZUZ_SCRIPT } else { & $env:RAZOZUZ_EXE }"}));
  EXPECT_EQ(lines_of(POWERSHELL_PATH_SCRIPT),
            (std::vector<std::string>{
                "$ErrorActionPreference = 'Stop'",
                twelve + "$p = [string][Environment]::GetEnvironmentVariable('Path','User')",
                twelve + "if (($p -split ';') -notcontains $env:RAZOZUZ_BIN) {",
                sixteen + "[Environment]::SetEnvironmentVariable('Path', (@($p.TrimEnd(';'), $env:RAZOZUZ_BIN) -join "
                          "';').TrimStart(';'), 'User')",
                twelve + "}"}));
}

// The terminal's sh text: into the folder, then the tool with its script, then a shell.
TEST(ShTerminalScript, EntersTheFolderThenRunsTheTool) {
  rz::test::TempDir dir;
  auto record = dir.path() / "ran.txt";
  auto tool = test::write_program(dir.path() / "tool",
                                  "#!/bin/sh\nprintf '%s|%s\\n' \"$PWD\" \"$*\" >> '" + record.string() + "'\n");
  auto project = dir.path() / "my project & 'x'";
  fs::create_directories(project);
  auto run_script = [&](const fs::path& folder, const std::string& script) {
    return rz::test::run("/bin/sh", {"-c", SH_TERMINAL_SCRIPT},
                         {{"RAZOZUZ_DIR", folder.string()}, {"RAZOZUZ_EXE", tool.string()},
                          {"RAZOZUZ_SCRIPT", script}, {"SHELL", "/bin/true"}});
  };
  run_script(project, "/pkg/cli.js");
  run_script(project, "");
  auto shown = run_script(dir.path() / "missing", "");
  EXPECT_NE(shown.out.find("无法进入项目文件夹"), std::string::npos);
  EXPECT_EQ(dir.read("ran.txt"), project.string() + "|/pkg/cli.js\n" + project.string() + "|\n");
}

TEST(UnsafeForTerminal, ControlCharactersAndBadText) {
  for (const char* text : {"a\nb", "a\tb", "a\x7f", "\xC2\x85", "\xff"}) EXPECT_TRUE(unsafe_for_terminal(text)) << text;
  for (const char* text : {"/home/li/my project", "/tmp/\"q\"&'x'", "/home/li/项目"}) {
    EXPECT_FALSE(unsafe_for_terminal(text)) << text;
  }
}

}  // namespace
}  // namespace rz::cli
