#include "catalog/builtin.h"

#include <cstdio>
#include <cstdlib>

namespace rz::catalog {

const std::string_view BUILTIN_CATALOG = R"json({
  "revision": 2,
  "apps": [
    {
      "id": "codex-app",
      "name": "Codex App",
      "alias": "ChatGPT",
      "icon": "chatgpt",
      "vendor": "OpenAI",
      "kind": "desktop",
      "description": "并行处理多个编程任务，逐项查看代码改动。",
      "homepage": "https://openai.com/codex"
    },
    {
      "id": "claude",
      "name": "Claude Code",
      "icon": "claude",
      "vendor": "Anthropic",
      "kind": "cli",
      "instructionFile": "CLAUDE.md",
      "description": "在终端中阅读代码、修复错误和开发新功能。",
      "homepage": "https://code.claude.com/docs/zh-CN/setup",
      "package": "@anthropic-ai/claude-code",
      "bin": "claude",
      "minNode": 18
    },
    {
      "id": "codex",
      "name": "Codex CLI",
      "icon": "codex",
      "vendor": "OpenAI",
      "kind": "cli",
      "instructionFile": "AGENTS.md",
      "description": "在命令行里编写、运行和审查代码。",
      "homepage": "https://developers.openai.com/codex/cli/",
      "package": "@openai/codex",
      "bin": "codex",
      "minNode": 16
    },
    {
      "id": "workbuddy",
      "name": "WorkBuddy",
      "icon": "workbuddy",
      "vendor": "腾讯",
      "kind": "desktop",
      "description": "处理文件、整理资料，自动完成日常办公任务。",
      "homepage": "https://workbuddy.tencent.com/download"
    },
    {
      "id": "node",
      "name": "Node.js",
      "icon": "node",
      "vendor": "OpenJS Foundation",
      "kind": "runtime",
      "description": "为命令行工具提供运行环境，包含 npm 包管理器。",
      "homepage": "https://nodejs.org/zh-cn/download"
    }
  ]
}
)json";

Catalog read_builtin_catalog() {
  auto catalog = read_catalog(BUILTIN_CATALOG);
  if (!catalog) {
    std::fprintf(stderr, "invalid bundled catalog: %s\n", catalog.error().text().c_str());
    std::abort();
  }
  return std::move(*catalog);
}

}  // namespace rz::catalog
