#include <gtest/gtest.h>

#include "cli/package.h"
#include "cli/probe.h"

namespace rz::cli {
namespace {

std::optional<Semver> npm(const char* text) { return parse_semver(text); }

TEST(NpmInstallArgs, ForTheBuiltInTools) {
  auto codex = npm_install_args(catalog::AppId("codex"), "0.46.0", false, npm("10.9.2"));
  ASSERT_TRUE(codex);
  EXPECT_EQ(*codex,
            (std::vector<std::string>{"install", "--global", "--include=optional", "--no-audit", "--no-fund",
                                      "--no-progress", "--fetch-retries=1", "--fetch-timeout=120000", "--logs-max=0",
                                      "--registry=https://registry.npmjs.org/", "@openai/codex@0.46.0",
                                      "--@openai:registry=https://registry.npmjs.org/"}));
  auto mirrored = npm_install_args(catalog::AppId("codex"), "0.46.0", true, npm("10.9.2"));
  ASSERT_TRUE(mirrored);
  EXPECT_EQ((*mirrored)[9], "--registry=https://registry.npmmirror.com/");
  EXPECT_EQ((*mirrored)[11], "--@openai:registry=https://registry.npmmirror.com/");
}

TEST(NpmInstallArgs, ClaudeScriptsRuleByNpmVersion) {
  struct Case {
    const char* npm;
    std::optional<std::string> last;  // the last argument, or absent for a refusal
  };
  const std::vector<Case> cases = {
      {"11.6.0", "--@anthropic-ai:registry=https://registry.npmjs.org/"},
      {"12.0.3", std::nullopt},
      {"12.1.0", "--allow-scripts=@anthropic-ai/claude-code"},
      {"13.0.0", "--allow-scripts=@anthropic-ai/claude-code"},
  };
  for (const auto& c : cases) {
    auto args = npm_install_args(catalog::AppId("claude"), "2.0.14", false, npm(c.npm));
    if (!c.last) {
      ASSERT_FALSE(args) << c.npm;
      EXPECT_EQ(args.error(), "请先将 npm 升级到 12.1 或更高版本，再安装 Claude Code。");
    } else {
      ASSERT_TRUE(args) << c.npm;
      EXPECT_EQ(args->back(), *c.last) << c.npm;
    }
  }
}

TEST(NpmInstallArgs, RefusesBadVersionsAndUnknownTools) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"1.2.3-beta.1", "请选择正式版本"}, {"1.2.3+build5", "请选择正式版本"}, {"v1.2.3", "请指定有效的版本号"},
      {"1.2", "请指定有效的版本号"},      {" 1.2.3", "请指定有效的版本号"},
  };
  for (const auto& [version, message] : cases) {
    auto args = npm_install_args(catalog::AppId("codex"), version, false, npm("10.0.0"));
    ASSERT_FALSE(args) << version;
    EXPECT_EQ(args.error(), message) << version;
  }
  // Letter case matters: "Claude" is not the built-in tool, and no registry entry names it.
  auto unknown = npm_install_args(catalog::AppId("Claude"), "1.0.0", false, npm("10.0.0"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "不支持的命令行应用");
}

TEST(ParseToolVersion, AcceptsTheCommonForms) {
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
      {"2.0.14 (Claude Code)", "2.0.14"},
      {"codex-cli 0.46.0\n", "0.46.0"},
      {"v20.11.1\n", "20.11.1"},
      {"vv1.2.3", "1.2.3"},
      {"version 1.2", std::nullopt},
      {"", std::nullopt},
      {"a b c 1.2.3", std::nullopt},  // only the first three pieces are tried
      {"tool\xE3\x80\x80"
       "3.4.5",
       "3.4.5"},  // U+3000 separates pieces
      {"1.2.3-rc.1+b7", "1.2.3-rc.1+b7"},
  };
  for (const auto& [text, expected] : cases) {
    auto version = parse_tool_version(text);
    if (!expected) {
      EXPECT_FALSE(version) << text;
    } else {
      ASSERT_TRUE(version) << text;
      EXPECT_EQ(to_string(*version), *expected) << text;
    }
  }
}

TEST(CliStatus, WritesKeysInByteOrderWithNulls) {
  CliStatus status;
  status.source = "npm";
  status.version = "1.0.0";
  EXPECT_EQ(
      to_json(status).dump(),
      R"({"canInstall":true,"needsPath":false,"npmVersion":null,"path":null,"source":"npm","version":"1.0.0","warning":null})");
}

}  // namespace
}  // namespace rz::cli
