// The app list the page carries itself, the labels of sites and modes, and
// the small rules every page and dialog applies to an app and its detection
// result.

// Same records, in the same order and written form, as the program's own
// built-in catalog answers them; used until the catalog answers and whenever
// the page runs outside the desktop program.
export const BUILTIN_APPS = Object.freeze([
  {
    id: "codex-app",
    name: "Codex App",
    alias: "ChatGPT",
    icon: "chatgpt",
    vendor: "OpenAI",
    kind: "desktop",
    description: "并行处理多个编程任务，逐项查看代码改动。",
    homepage: "https://openai.com/codex",
    package: null,
    bin: null,
    minNode: null,
    version: null,
    hidden: false,
    assets: {},
  },
  {
    id: "claude",
    name: "Claude Code",
    icon: "claude",
    vendor: "Anthropic",
    kind: "cli",
    instructionFile: "CLAUDE.md",
    description: "在终端中阅读代码、修复错误和开发新功能。",
    homepage: "https://code.claude.com/docs/zh-CN/setup",
    package: "@anthropic-ai/claude-code",
    bin: "claude",
    minNode: 18,
    version: null,
    hidden: false,
    assets: {},
  },
  {
    id: "codex",
    name: "Codex CLI",
    icon: "codex",
    vendor: "OpenAI",
    kind: "cli",
    instructionFile: "AGENTS.md",
    description: "在命令行里编写、运行和审查代码。",
    homepage: "https://developers.openai.com/codex/cli/",
    package: "@openai/codex",
    bin: "codex",
    minNode: 16,
    version: null,
    hidden: false,
    assets: {},
  },
  {
    id: "workbuddy",
    name: "WorkBuddy",
    icon: "workbuddy",
    vendor: "腾讯",
    kind: "desktop",
    description: "处理文件、整理资料，自动完成日常办公任务。",
    homepage: "https://workbuddy.tencent.com/download",
    package: null,
    bin: null,
    minNode: null,
    version: null,
    hidden: false,
    assets: {},
  },
  {
    id: "node",
    name: "Node.js",
    icon: "node",
    vendor: "OpenJS Foundation",
    kind: "runtime",
    description: "为命令行工具提供运行环境，包含 npm 包管理器。",
    homepage: "https://nodejs.org/zh-cn/download",
    package: null,
    bin: null,
    minNode: null,
    version: null,
    hidden: false,
    assets: {},
  },
].map((app) => Object.freeze(app)));

// The label of the site a tool is configured for (a detection's config.site).
export const siteLabels = Object.freeze({
  razozuz: "Razozuz",
  ent: "按量版",
  custom: "自定义 URL",
  other: "其他服务",
});

// The label of a default configuration mode.
export const modeLabels = Object.freeze({
  account: "账号登录",
  razozuz: "Razozuz",
  ent: "按量站",
  custom: "自定义 URL",
});

// A mode's label after Chinese text: a Latin name is set off by a space ("已设为 Razozuz"), a
// Chinese one is not ("已设为账号登录").
export function spacedLabel(label) {
  const text = typeof label === "string" ? label : "";
  return /^[A-Za-z0-9]/.test(text) ? ` ${text}` : text;
}

const CONFIGURABLE = new Set(["codex", "codex-app", "claude", "workbuddy"]);

export function isConfigurable(id) {
  return CONFIGURABLE.has(id);
}

export function needsConfiguration(id, result) {
  if (!isConfigurable(id)) return false;
  const site = result && result.config ? result.config.site : undefined;
  return !site || site === "other";
}

// Codex CLI and Codex App share one configuration.
export function isCodexFamily(id) {
  return id === "codex" || id === "codex-app";
}

export function relatedDesktopApp(app, apps) {
  if (!app) return null;
  if (app.kind === "desktop") return app;
  if (app.id === "codex") {
    const found = (apps || []).find((entry) => entry.id === "codex-app");
    return found || BUILTIN_APPS.find((entry) => entry.id === "codex-app");
  }
  return null;
}

export function builtinApp(id) {
  return BUILTIN_APPS.find((app) => app.id === id) || null;
}

// Whether the detected Node.js (with npm) is recent enough for the tool.
export function nodeFits(nodeResult, app) {
  if (!nodeResult) return false;
  const npm = nodeResult.npmVersion;
  if (typeof npm !== "string" || npm === "") return false;
  const version = nodeResult.version;
  if (typeof version !== "string") return false;
  const major = version.split(".")[0];
  if (!/^\d+$/.test(major)) return false;
  const wanted = app && Number.isFinite(app.minNode) && app.minNode > 0 ? app.minNode : 18;
  return Number(major) >= wanted;
}

const VERSION_PATTERN = /^v?\d+(\.\d+)+$/;

// True when the candidate is a later version than the current one. Only
// plain dotted versions compare; anything else is never newer.
export function isNewerVersion(current, candidate) {
  if (typeof current !== "string" || typeof candidate !== "string") return false;
  if (!VERSION_PATTERN.test(current) || !VERSION_PATTERN.test(candidate)) return false;
  const a = current.replace(/^v/, "").split(".");
  const b = candidate.replace(/^v/, "").split(".");
  const length = Math.max(a.length, b.length);
  for (let i = 0; i < length; i += 1) {
    const x = i < a.length ? Number(a[i]) : 0;
    const y = i < b.length ? Number(b[i]) : 0;
    if (y > x) return true;
    if (y < x) return false;
  }
  return false;
}

export function displayVersion(text) {
  if (text === null || text === undefined) return text;
  const value = String(text);
  return /^\d/.test(value) ? `v${value}` : value;
}

// A catalog answer is used only when it is a list of app records; anything
// else keeps the list the page already has.
export function acceptCatalog(value) {
  if (!Array.isArray(value)) return null;
  const apps = value.filter(
    (app) =>
      app &&
      typeof app === "object" &&
      typeof app.id === "string" &&
      app.id !== "" &&
      typeof app.name === "string" &&
      typeof app.kind === "string",
  );
  return apps.length === value.length ? apps : null;
}

// The apps shown as cards: everything but the runtime.
export function shownApps(apps) {
  return apps.filter((app) => app.kind !== "runtime");
}

// A text field of a detection or an answer as a string: "" when it is missing or not a string.
export function textOf(value) {
  return typeof value === "string" ? value : "";
}

export function hasVersion(result) {
  return Boolean(result && typeof result.version === "string" && result.version !== "");
}

export function passesFilter(app, filter, inventory) {
  switch (filter) {
    case "cli":
    case "desktop":
      return app.kind === filter;
    case "installed":
      return hasVersion(inventory[app.id]);
    default:
      return true;
  }
}

export function isUpdatable(app, inventory, versions) {
  const result = inventory[app.id];
  return isNewerVersion(result ? result.version : null, versions ? versions[app.id] : null);
}

export function updatableApps(apps, inventory, versions) {
  return apps.filter((app) => isUpdatable(app, inventory, versions));
}
