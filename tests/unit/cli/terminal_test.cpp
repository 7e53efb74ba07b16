// PATH repair through the marked block in the shells' start-up files, and the checks before a
// terminal opens.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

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

// PATH as a shell started with `flags` has it after reading the start-up files of `home`.
std::string path_in_shell(const std::string& shell, const std::string& flags, const fs::path& home) {
  auto result = rz::test::run(shell, {flags, "printf %s \"$PATH\""},
                              {{"HOME", home.string()},
                               {"PATH", "/usr/bin:/bin"},
                               {"ZDOTDIR", ""},
                               {"ENV", ""},
                               {"BASH_ENV", ""},
                               {"XDG_CONFIG_HOME", ""}});
  return result.out;
}

// zsh where the repair looks for it (the test's own PATH is empty); empty when it is not there.
std::string zsh_path() {
  for (const char* file : {"/usr/bin/zsh", "/bin/zsh", "/usr/local/bin/zsh"}) {
    if (fs::exists(file)) return file;
  }
  return "";
}
bool has_zsh() { return !zsh_path().empty(); }

// After the repair every terminal opened later finds the folder first on PATH, exactly once:
// a login sh, a login bash with or without a file of its own, an interactive bash that is no
// login shell (a terminal window in the running session) and zsh. A second repair changes no
// byte.
TEST(FixUserPath, EveryShellOfALaterTerminalFindsTheFolder) {
  PathFixedReset reset;
  const std::string debian_profile =
      "if [ -n \"$BASH_VERSION\" ]; then\n  [ -f \"$HOME/.bashrc\" ] && . \"$HOME/.bashrc\"\nfi\n";
  const std::string debian_bashrc = "case $- in\n    *i*) ;;\n      *) return;;\nesac\nHISTSIZE=1000\n";
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;  // relative to home
  };
  const std::vector<Case> cases = {
      {"nothing yet", {}},
      {"empty", {{".profile", ""}}},
      {"lf", {{".profile", "# my profile\nexport EDITOR=vi\n"}}},
      {"no final newline", {{".profile", "export EDITOR=vi"}}},
      {"crlf", {{".profile", "# written on Windows\r\nexport EDITOR=vi\r\n"}}},
      {"debian", {{".profile", debian_profile}, {".bashrc", debian_bashrc}}},
      {"bash_profile", {{".profile", "export EDITOR=vi\n"}, {".bash_profile", "export PAGER=less\n"}}},
      {"bash_login", {{".bash_login", "export PAGER=less\n"}, {".bashrc", debian_bashrc}}},
      {"zshrc", {{".zshrc", "setopt autocd\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    path_fixed().store(false);
    CliWorld world;
    for (const auto& [name, text] : c.files) world.dir.write("home/" + name, text);
    rz::test::FakePorts ports;
    ASSERT_EQ(fix_user_path(world.system(), *ports.fs), ok());
    EXPECT_TRUE(path_fixed().load());
    for (const auto& [name, text] : c.files) {
      EXPECT_EQ(world.dir.read("home/" + name).rfind(text, 0), 0u) << name << ": the user's lines come first";
    }

    const std::string bin = (world.home / ".local/bin").string();
    std::vector<std::pair<std::string, std::string>> shells = {
        {"/bin/sh", "-lc"}, {"/bin/bash", "-lc"}, {"/bin/bash", "-ic"}, {"/bin/bash", "-lic"}};
    if (has_zsh()) shells.insert(shells.end(), {{zsh_path(), "-ic"}, {zsh_path(), "-lic"}});
    for (const auto& [shell, flags] : shells) {
      std::string path = path_in_shell(shell, flags, world.home);
      EXPECT_EQ(path.rfind(bin + ":", 0), 0u) << shell << " " << flags << ": " << path;
      EXPECT_EQ(path.find(bin + ":", 1), std::string::npos) << shell << " " << flags << ": " << path;
    }

    std::map<std::string, std::string> once;
    for (const char* name : {".profile", ".bash_profile", ".bash_login", ".bashrc", ".zshrc"}) {
      if (fs::exists(world.home / name)) once[name] = world.dir.read(std::string("home/") + name);
    }
    EXPECT_EQ(once.contains(".zshrc"), has_zsh() || c.files.contains(".zshrc"));
    ASSERT_EQ(fix_user_path(world.system(), *ports.fs), ok());
    for (const auto& [name, text] : once) EXPECT_EQ(world.dir.read("home/" + name), text) << name;
  }
}

// A start-up file kept elsewhere and linked in (a dotfiles folder) is edited where it lives;
// the link stays.
TEST(FixUserPath, ALinkedStartUpFileIsEditedThroughItsTarget) {
  PathFixedReset reset;
  CliWorld world;
  auto real = world.dir.write("dotfiles/profile", "export EDITOR=vi\n");
  fs::create_symlink(real, world.home / ".profile");
  rz::test::FakePorts ports;
  ASSERT_EQ(fix_user_path(world.system(), *ports.fs), ok());
  EXPECT_TRUE(path_fixed().load());
  EXPECT_TRUE(fs::is_symlink(world.home / ".profile"));
  EXPECT_EQ(world.dir.read("dotfiles/profile").rfind("export EDITOR=vi\n", 0), 0u);
  std::string path = path_in_shell("/bin/sh", "-lc", world.home);
  EXPECT_EQ(path.rfind((world.home / ".local/bin").string() + ":", 0), 0u) << path;
}

// A start-up file keeps its mode (one holding a secret stays the owner's alone, whatever the
// umask) and, where the process may set them, its owner and group. One its owner may not write
// is left exactly as it is, nothing else is changed, and the repair is not reported as done.
TEST(FixUserPath, StartUpFilesKeepTheirModesAndReadOnlyOnesStayAsTheyAre) {
  PathFixedReset reset;
  auto mode = [](const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
  };
  const std::string secret = "export SECRET_TOKEN=s3cr3t\n";
  struct Case {
    mode_t umask;
    unsigned bashrc;
    bool fixed;
  };
  for (const Case& c : {Case{022, 0600, true}, Case{002, 0600, true}, Case{022, 0640, true}, Case{077, 0644, true},
                        Case{022, 0444, false}, Case{022, 0400, false}}) {
    SCOPED_TRACE(std::to_string(c.umask) + " " + std::to_string(c.bashrc));
    path_fixed().store(false);
    CliWorld world;
    world.dir.write("home/.profile", "export EDITOR=vi\n");
    auto bashrc = world.dir.write("home/.bashrc", secret);
    ASSERT_EQ(::chmod(bashrc.c_str(), c.bashrc), 0);
    rz::test::FakePorts ports;
    auto previous = ::umask(c.umask);
    auto fixed = fix_user_path(world.system(), *ports.fs);
    ::umask(previous);
    EXPECT_EQ(mode(bashrc), c.bashrc);
    EXPECT_EQ(path_fixed().load(), c.fixed);
    if (c.fixed) {
      EXPECT_EQ(fixed, ok());
      EXPECT_EQ(world.dir.read("home/.bashrc").rfind(secret, 0), 0u);
      EXPECT_NE(world.dir.read("home/.bashrc"), secret);
      EXPECT_EQ(mode(world.home / ".profile"), 0644u);
      continue;
    }
    EXPECT_EQ(fixed, fail("添加 PATH 失败，请手动将 " + (world.home / ".local/bin").string() + " 加入 PATH。"));
    EXPECT_EQ(world.dir.read("home/.bashrc"), secret);
    EXPECT_EQ(world.dir.read("home/.profile"), "export EDITOR=vi\n");
  }
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
  CliWorld world;
  auto bashrc = world.dir.write("home/.bashrc", secret);
  ASSERT_EQ(::chown(bashrc.c_str(), 4321, 4322), 0);
  rz::test::FakePorts ports;
  ASSERT_EQ(fix_user_path(world.system(), *ports.fs), ok());
  struct stat st {};
  ASSERT_EQ(::lstat(bashrc.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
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
    // A start-up file that cannot be written (here a link that leads nowhere) fails the repair,
    // and the PATH warning stays.
    CliWorld world;
    fs::create_symlink(world.dir.path() / "dotfiles" / "missing", world.home / ".bashrc");
    EXPECT_EQ(fix_user_path(world.system(), *ports.fs),
              fail("添加 PATH 失败，请手动将 " + (world.home / ".local/bin").string() + " 加入 PATH。"));
    EXPECT_FALSE(path_fixed().load());
    EXPECT_FALSE(fs::exists(world.dir.path() / "dotfiles"));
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
    EXPECT_EQ(open_cli_terminal(world.system(), catalog::AppId(c.id), c.folder), fail(c.message))
        << c.id << " " << c.folder;
  }
  world.folders.profile_dir.reset();
  EXPECT_EQ(open_cli_terminal(world.system(), catalog::AppId("codex"), project), fail("无法定位用户目录"));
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
  EXPECT_EQ(
      lines_of(POWERSHELL_TERMINAL_SCRIPT),
      (std::vector<std::string>{
          "Set-Location -LiteralPath $env:RAZOZUZ_DIR -ErrorAction Stop",
          twelve + "if ($env:RAZOZUZ_SCRIPT) { & $env:RAZOZUZ_EXE $env:RAZOZUZ_SCRIPT } else { & $env:RAZOZUZ_EXE }"}));
  // The user Path is read unexpanded and written back with its own value kind, so %VAR%
  // references in it survive the repair.
  EXPECT_EQ(lines_of(POWERSHELL_PATH_SCRIPT),
            (std::vector<std::string>{
                "$ErrorActionPreference = 'Stop'",
                twelve + "$k = [Microsoft.Win32.Registry]::CurrentUser.CreateSubKey('Environment')",
                twelve + "$p = [string]$k.GetValue('Path', '', "
                         "[Microsoft.Win32.RegistryValueOptions]::DoNotExpandEnvironmentNames)",
                twelve + "if (($p -split ';') -notcontains $env:RAZOZUZ_BIN) {",
                sixteen + "$kind = if ($k.GetValueNames() -contains 'Path') { $k.GetValueKind('Path') } else { "
                          "'String' }",
                sixteen + "$k.SetValue('Path', (@($p.TrimEnd(';'), $env:RAZOZUZ_BIN) -join ';').TrimStart(';'), "
                          "$kind)",
                sixteen + "[Environment]::SetEnvironmentVariable('RAZOZUZ_PATH_CHANGED', $null, 'User')", twelve + "}",
                twelve + "$k.Close()"}));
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
                         {{"RAZOZUZ_DIR", folder.string()},
                          {"RAZOZUZ_EXE", tool.string()},
                          {"RAZOZUZ_SCRIPT", script},
                          {"SHELL", "/bin/true"}});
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
