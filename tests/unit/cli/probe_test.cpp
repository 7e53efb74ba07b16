#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "cli/probe.h"
#include "cli_fixture.h"

namespace rz::cli {
namespace {

namespace fs = std::filesystem;
using test::CliWorld;
using test::write_program;

struct PathFixedReset {
  ~PathFixedReset() { path_fixed().store(false); }
};

TEST(ProbeCli, NothingFound) {
  CliWorld world;
  world.set_path({}, false);
  auto status = detect_cli(world.system(), catalog::AppId("claude"));
  ASSERT_TRUE(status);
  EXPECT_EQ(
      to_json(*status).dump(),
      R"({"canInstall":true,"needsPath":false,"npmVersion":null,"path":null,"source":"none","version":null,"warning":null})");
}

TEST(ProbeCli, NpmInstallOnPathAndOffPath) {
  PathFixedReset reset;
  CliWorld world;
  auto prefix = world.home / ".local";
  auto link = test::write_npm_install(prefix, "@anthropic-ai/claude-code", "claude", "2.0.14 (Claude Code)");

  world.set_path({prefix / "bin"});
  auto on_path = detect_cli(world.system(), catalog::AppId("claude"));
  ASSERT_TRUE(on_path);
  EXPECT_EQ(on_path->source, "npm");
  EXPECT_EQ(on_path->version, std::optional<std::string>("2.0.14"));
  EXPECT_EQ(on_path->warning, std::nullopt);
  EXPECT_TRUE(on_path->can_install);
  EXPECT_EQ(on_path->path, std::optional<std::string>(link.string()));

  world.set_path({});
  auto off_path = detect_cli(world.system(), catalog::AppId("claude"));
  ASSERT_TRUE(off_path);
  EXPECT_EQ(off_path->warning, std::optional<std::string>("请将用户命令目录加入 PATH，再打开新的终端。"));
  EXPECT_TRUE(off_path->needs_path);

  path_fixed().store(true);
  auto fixed = detect_cli(world.system(), catalog::AppId("claude"));
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->warning, std::nullopt);
  EXPECT_FALSE(fixed->needs_path);
}

TEST(ProbeCli, WarningsInTheirOrder) {
  CliWorld world;
  auto prefix = world.home / ".local";
  test::write_npm_install(prefix, "@anthropic-ai/claude-code", "claude", "2.0.14");
  auto other = world.dir.path() / "opt" / "bin";
  write_program(other / "claude", "#!/bin/sh\necho 1.0.0\n");
  world.set_path({other});  // a native install first on PATH, the npm one in ~/.local/bin
  auto status = detect_cli(world.system(), catalog::AppId("claude"));
  ASSERT_TRUE(status);
  EXPECT_EQ(status->source, "native");
  EXPECT_EQ(status->warning, std::optional<std::string>("检测到多处安装，请先确认终端使用的版本。"
                                                        "已有其他来源的安装，请通过原渠道更新。"));
  EXPECT_FALSE(status->can_install);

  auto managed = world.dir.path() / "u" / ".volta" / "bin";
  write_program(managed / "codex", "#!/bin/sh\necho broken\n");
  world.set_path({managed});
  auto volta = detect_cli(world.system(), catalog::AppId("codex"));
  ASSERT_TRUE(volta);
  EXPECT_EQ(volta->source, "manager");
  EXPECT_EQ(volta->warning, std::optional<std::string>("找到命令但无法读取版本，请检查安装是否完整。"
                                                       "已有其他来源的安装，请通过原渠道更新。"));
}

TEST(ProbeCli, AKnownFolderOffPathThatIsNotTheUserPrefix) {
  PathFixedReset reset;
  CliWorld world;
  test::write_npm_install(world.home / ".npm-global", "@openai/codex", "codex", "codex-cli 0.46.0");
  world.set_path({});
  for (bool fixed : {false, true}) {
    path_fixed().store(fixed);
    auto status = detect_cli(world.system(), catalog::AppId("codex"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->source, "npm");
    EXPECT_EQ(status->version, std::optional<std::string>("0.46.0"));
    EXPECT_EQ(status->warning, std::optional<std::string>("应用已找到命令。若终端无法识别，请检查 PATH。"));
    EXPECT_FALSE(status->needs_path);
    EXPECT_TRUE(status->can_install);
  }
}

TEST(ProbeCli, NodeAndItsNpm) {
  struct Case {
    const char* node_output;
    bool with_npm;
    std::optional<std::string> warning;
  };
  const std::vector<Case> cases = {
      {"v18.0.0", true, std::nullopt},
      {"v16.20.0", true, "Node.js 版本过低，请安装当前 LTS 版本。"},
      {"v20.1.0", false, "未检测到可用的 npm，请修复 Node.js 安装。"},
  };
  for (const auto& c : cases) {
    CliWorld world;
    auto bin = world.dir.path() / "node" / "bin";
    write_program(bin / "node", std::string("#!/bin/sh\necho ") + c.node_output + "\n");
    if (c.with_npm) write_program(bin / "npm", "#!/bin/sh\necho 10.9.2\n");
    world.set_path({bin}, false);
    auto status = detect_cli(world.system(), catalog::AppId("node"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->source, "native");
    EXPECT_EQ(status->warning, c.warning) << c.node_output;
    EXPECT_EQ(status->npm_version.has_value(), c.with_npm);
    EXPECT_TRUE(status->can_install);
  }
}

// nvm and fnm put their default version on PATH only from the user's shell start-up; a program
// started from the desktop menu still finds it, and reports it as the manager's.
TEST(ProbeCli, VersionManagerDefaults) {
  struct Case {
    const char* what;
    std::vector<std::string> installed;                      // relative to home, each holding bin/node
    std::vector<std::pair<std::string, std::string>> files;  // alias files: relative path, text
    std::string link;                                        // an fnm default alias (relative to home), or empty
    std::map<std::string, std::string> env;
    std::string found;                    // the folder of the node found, relative to home
    std::vector<std::string> empty = {};  // version folders without a node (an interrupted install's)
  };
  const std::string nvm = ".nvm/versions/node/";
  const std::string fnm = ".local/share/fnm/node-versions/";
  const std::vector<Case> cases = {
      {"nvm default by major",
       {nvm + "v18.0.0", nvm + "v18.2.1", nvm + "v20.1.0"},
       {{".nvm/alias/default", "18\n"}},
       "",
       {},
       nvm + "v18.2.1/bin"},
      {"nvm default through lts aliases",
       {nvm + "v18.0.0", nvm + "v20.1.0"},
       {{".nvm/alias/default", "lts/*"}, {".nvm/alias/lts/*", "lts/hydrogen"}, {".nvm/alias/lts/hydrogen", "v18.0.0"}},
       "",
       {},
       nvm + "v18.0.0/bin"},
      {"nvm without a default", {nvm + "v9.11.2", nvm + "v18.0.0", nvm + "v10.0.0"}, {}, "", {}, nvm + "v18.0.0/bin"},
      {"nvm default naming a missing version",
       {nvm + "v18.0.0", nvm + "v20.1.0"},
       {{".nvm/alias/default", "22"}},
       "",
       {},
       nvm + "v20.1.0/bin"},
      {"nvm in NVM_DIR",
       {"tools/nvm/versions/node/v20.1.0"},
       {},
       "",
       {{"NVM_DIR", "HOME/tools/nvm"}},
       "tools/nvm/versions/node/v20.1.0/bin"},
      {"fnm default alias",
       {fnm + "v18.0.0/installation", fnm + "v20.1.0/installation"},
       {},
       fnm + "v18.0.0/installation",
       {},
       ".local/share/fnm/aliases/default/bin"},
      {"fnm without a default",
       {fnm + "v18.0.0/installation", fnm + "v20.1.0/installation"},
       {},
       "",
       {},
       fnm + "v20.1.0/installation/bin"},
      {"nvm beside an empty higher version",
       {nvm + "v20.18.0"},
       {},
       "",
       {},
       nvm + "v20.18.0/bin",
       {nvm + "v22.0.0", nvm + "v22.1.0/bin"}},
      {"nvm default naming an empty version",
       {nvm + "v18.0.0", nvm + "v20.18.0"},
       {{".nvm/alias/default", "22"}},
       "",
       {},
       nvm + "v20.18.0/bin",
       {nvm + "v22.0.0/bin"}},
      {"fnm beside an empty higher version",
       {fnm + "v20.18.0/installation"},
       {},
       "",
       {},
       fnm + "v20.18.0/installation/bin",
       {fnm + "v22.0.0", fnm + "v22.1.0/installation/bin"}},
      {"fnm default alias to an empty version",
       {fnm + "v20.18.0/installation"},
       {},
       fnm + "v22.0.0/installation",
       {},
       fnm + "v20.18.0/installation/bin",
       {fnm + "v22.0.0/installation/bin"}},
  };
  for (const auto& c : cases) {
    CliWorld world;
    for (const auto& dir : c.installed) {
      std::string version = fs::path(dir).filename() == "installation" ? fs::path(dir).parent_path().filename().string()
                                                                       : fs::path(dir).filename().string();
      write_program(world.home / dir / "bin" / "node", "#!/bin/sh\necho " + version + "\n");
    }
    for (const auto& dir : c.empty) fs::create_directories(world.home / dir);
    for (const auto& [file, text] : c.files) {
      fs::create_directories((world.home / file).parent_path());
      std::ofstream(world.home / file) << text;
    }
    if (!c.link.empty()) {
      fs::create_directories(world.home / ".local/share/fnm/aliases");
      fs::create_directory_symlink(world.home / c.link, world.home / ".local/share/fnm/aliases/default");
    }
    for (const auto& [name, value] : c.env) {
      std::string text = value;
      if (text.starts_with("HOME")) text = world.home.string() + text.substr(4);
      world.env.vars[name] = text;
    }
    auto status = detect_cli(world.system(), catalog::AppId("node"));
    ASSERT_TRUE(status) << c.what;
    EXPECT_EQ(status->path, (world.home / c.found / "node").string()) << c.what;
    EXPECT_EQ(status->source, "manager") << c.what;
    EXPECT_TRUE(status->version.has_value()) << c.what;
    EXPECT_FALSE(status->can_install) << c.what;
  }
}

TEST(InstallSource, Markers) {
  CliWorld world;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/linuxbrew/.linuxbrew/Cellar/node/bin/node", "brew"},
      {"/u/.nvm/versions/node/v20/bin/node", "manager"},
      {"/u/.local/share/fnm/node", "manager"},
      {"/u/.local/share/mise/installs/node", "manager"},
      {"/usr/local/Caskroom/node/bin/node", "brew"},
      {"/u/.volta/tools/image/node/bin/node", "manager"},
      {"/u/.asdf/installs/nodejs/20/bin/node", "manager"},
      {"/u/.version-fox/cache/nodejs/current/node", "manager"},
      {"/opt/nvm/versions/node/v20/bin/node", "manager"},
      {"/u/.local/bin/node", "native"},
      {"/usr/bin/node", "native"},
  };
  for (const auto& [where, source] : cases) {
    EXPECT_EQ(install_source(world.system(), where, catalog::AppId("node")), source) << where;
  }
}

}  // namespace
}  // namespace rz::cli
