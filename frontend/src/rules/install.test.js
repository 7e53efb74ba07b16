import { describe, expect, it } from "vitest";
import { BUILTIN_APPS } from "./apps.js";
import {
  cancelLabel,
  doneLine,
  elapsedText,
  installFacts,
  installVersion,
  isWindows,
  nodeFirstText,
  packagePlanText,
  pollSucceeds,
  progressHint,
  readProgress,
  startLabel,
} from "./install.js";

const app = (id) => BUILTIN_APPS.find((entry) => entry.id === id);

const LINUX = "Linux x86_64";
const WINDOWS = "Win32";
const NPM_HINT = "npm 正在下载依赖并安装，完成后会验证命令版本。";
const INSTALLER_PENDING = "下载完成后会校验安装包，再打开系统安装程序。";
const INSTALLER_CHECK = "正在检查安装包完整性和发布者，验证通过后会打开系统安装程序。";
const RUNTIME_PENDING = "下载完成后会校验安装包，再解压到当前用户目录。";
const RUNTIME_CHECK = "正在校验安装包完整性，通过后会解压到当前用户目录。";
const RUNTIME_OPENING = "正在解压到当前用户目录，并设置 node 和 npm 命令。";

describe("the percent of a progress payload", () => {
  // [what, payload, cli dialog, expected percent]
  it.each([
    ["nothing yet", null, false, null],
    ["installer download with percent", { id: "workbuddy", stage: "正在下载安装包", percent: 42.5 }, false, 42.5],
    ["percent above 100 is a full bar", { id: "workbuddy", stage: "正在下载安装包", percent: 104.7 }, false, 100],
    ["negative percent is 0", { id: "workbuddy", stage: "正在下载", percent: -3 }, false, 0],
    ["percent that is not a finite number", { id: "workbuddy", stage: "正在下载", percent: "50" }, false, null],
    ["installer check hides the percent", { id: "workbuddy", stage: "正在校验安装包", percent: 100 }, false, null],
    ["Node.js in a CLI dialog is an installer job", { id: "node", stage: "正在验证发布者", percent: 80 }, true, null],
    ["opening while verifying keeps its percent", { id: "workbuddy", stage: "已校验，正在打开", percent: 100, phase: "opening" }, false, 100],
    ["a CLI stage with a percent", { id: "codex", stage: "正在从 npm 官方源下载并安装 CLI", percent: 30 }, true, 30],
  ])("%s", (_, payload, cli, percent) => {
    expect(readProgress(payload, cli).percent).toBe(percent);
  });
});

describe("the hint under the progress bar", () => {
  // [what, payload, cli dialog, the job's id, platform, hint]
  const cases = [
    // A command-line tool's own job: npm downloads, no installer ever opens.
    ["CLI: nothing yet", null, true, "codex", LINUX, NPM_HINT],
    ["CLI: the version is confirmed", { id: "codex", stage: "确认安装版本" }, true, "codex", LINUX, NPM_HINT],
    ["CLI: the environment is checked", { id: "codex", stage: "检查本机环境" }, true, "codex", WINDOWS, NPM_HINT],
    ["CLI: npm downloads from the mirror", { id: "codex", stage: "正在从国内镜像下载并安装 CLI" }, true, "codex", LINUX, NPM_HINT],
    ["CLI: npm downloads from the official source", { id: "claude", stage: "正在从 npm 官方源下载并安装 CLI" }, true, "claude", WINDOWS, NPM_HINT],
    ["CLI: fetching", { id: "codex", stage: "正在获取版本信息" }, true, "codex", LINUX, "正在查询版本和可用下载源。"],
    ["CLI: another download source", { id: "codex", stage: "切到备用下载源" }, true, "codex", LINUX, "正在查询版本和可用下载源。"],
    ["CLI: the version is verified", { id: "codex", stage: "下载完成，正在验证版本" }, true, "codex", WINDOWS, "正在确认安装的命令版本，确认后才会完成切换。"],
    ["CLI: switching wins over verifying", { id: "codex", stage: "版本验证通过，正在切换命令" }, true, "codex", LINUX, "新版本已通过检查，正在安全切换命令入口。"],
    // A desktop app's installer (Windows).
    ["installer: nothing yet", null, false, "workbuddy", WINDOWS, INSTALLER_PENDING],
    ["installer: the release is fetched", { id: "workbuddy", stage: "正在获取 WorkBuddy 最新版本" }, false, "workbuddy", WINDOWS, "正在查询版本和可用下载源。"],
    ["installer: downloading", { id: "workbuddy", stage: "正在下载安装包", percent: 42.5 }, false, "workbuddy", WINDOWS, INSTALLER_PENDING],
    ["installer: the hash is checked", { id: "codex-app", stage: "正在校验安装包 SHA-256" }, false, "codex-app", WINDOWS, INSTALLER_CHECK],
    ["installer: the publisher is checked", { id: "workbuddy", stage: "正在验证安装包和发布者签名" }, false, "workbuddy", WINDOWS, INSTALLER_CHECK],
    ["installer: inspecting", { id: "workbuddy", stage: "正在检查应用安装状态", phase: "inspecting" }, false, "workbuddy", WINDOWS, "正在确认应用是否已安装或正在运行。"],
    ["installer: opening on Windows", { id: "workbuddy", stage: "安装包验证通过，正在打开安装程序", phase: "opening" }, false, "workbuddy", WINDOWS, "Windows 可能仍在检查文件安全性，请留意系统提示。"],
    ["installer: opening elsewhere", { id: "workbuddy", stage: "安装包验证通过，正在打开安装程序", phase: "opening" }, false, "workbuddy", LINUX, "请留意系统安装提示。"],
    // Node.js before a tool, and Node.js itself: an installer on Windows, unpacked elsewhere.
    ["Node.js before a tool: nothing yet, Windows", null, true, "node", WINDOWS, INSTALLER_PENDING],
    ["Node.js before a tool: nothing yet, Linux", null, true, "node", LINUX, RUNTIME_PENDING],
    ["Node.js: the LTS release is fetched", { id: "node", stage: "正在获取 Node.js LTS 版本" }, true, "node", LINUX, "正在查询版本和可用下载源。"],
    ["Node.js: downloading, Windows", { id: "node", stage: "正在下载安装包", percent: 10 }, true, "node", WINDOWS, INSTALLER_PENDING],
    ["Node.js: downloading, Linux", { id: "node", stage: "正在下载安装包", percent: 10 }, true, "node", LINUX, RUNTIME_PENDING],
    ["Node.js: one connection, Linux", { id: "node", stage: "正在改用单连接重新下载" }, false, "node", LINUX, RUNTIME_PENDING],
    ["Node.js: checked, Windows", { id: "node", stage: "正在校验安装包 SHA-256" }, false, "node", WINDOWS, INSTALLER_CHECK],
    ["Node.js: checked, Linux", { id: "node", stage: "正在校验安装包 SHA-256" }, true, "node", LINUX, RUNTIME_CHECK],
    ["Node.js: opened on Windows", { id: "node", stage: "安装包验证通过，正在打开安装程序", phase: "opening" }, false, "node", WINDOWS, "Windows 可能仍在检查文件安全性，请留意系统提示。"],
    ["Node.js: unpacked on Linux", { id: "node", stage: "安装包校验通过，正在解压到当前用户目录", phase: "opening" }, true, "node", LINUX, RUNTIME_OPENING],
  ];
  it.each(cases)("%s", (_, payload, cli, jobId, platform, hint) => {
    expect(progressHint(readProgress(payload, cli, jobId), false, platform)).toBe(hint);
  });

  it("says nothing of an installer while a CLI tool's job runs, on either platform", () => {
    for (const [, payload, cli, jobId, platform, hint] of cases) {
      if (cli && jobId !== "node") expect(hint, payload && payload.stage).not.toContain("安装程序");
      if (platform === LINUX && jobId === "node") expect(hint).not.toContain("安装程序");
    }
  });

  it("puts confirming first", () => {
    const opening = readProgress({ id: "workbuddy", stage: "x", phase: "opening" }, false);
    expect(progressHint(opening, true, WINDOWS)).toBe("正在检测命令版本。");
    expect(progressHint(readProgress(null, true, "codex"), true, LINUX)).toBe("正在检测命令版本。");
    expect(isWindows(LINUX)).toBe(false);
    expect(isWindows("MacIntel")).toBe(false);
  });
});

describe("the start view's words on Node.js and installers", () => {
  it.each([
    ["Node.js first, Windows", () => nodeFirstText("Claude Code", WINDOWS), "检测到缺少兼容的 Node.js 或 npm。将先打开系统安装程序，完成后继续安装 Claude Code。"],
    ["Node.js first, Linux", () => nodeFirstText("Claude Code", LINUX), "检测到缺少兼容的 Node.js 或 npm。将先下载 Node.js 官方发布包，校验后解压到当前用户目录，完成后继续安装 Claude Code。"],
    ["Node.js itself, Windows", () => packagePlanText("node", WINDOWS), "下载官方安装包，校验完整性和发布者后打开安装程序。Node.js 可供其他项目使用。"],
    ["Node.js itself, Linux", () => packagePlanText("node", LINUX), "下载 Node.js 官方发布包，校验完整性后解压到当前用户目录。Node.js 可供其他项目使用。"],
    ["Codex App", () => packagePlanText("codex-app", WINDOWS), "将下载官方完整安装包，校验完整性和发布者后打开安装程序。 安装包较大，耗时取决于网络和系统校验速度。请按系统提示安装 ChatGPT。"],
    ["WorkBuddy", () => packagePlanText("workbuddy", WINDOWS), "下载官方安装包，校验完整性和发布者后打开安装程序。应用的后续更新由原厂提供。"],
  ])("%s", (_, text, expected) => {
    expect(text()).toBe(expected);
  });
});

describe("texts of a running job", () => {
  it.each([
    [0, "0 秒"],
    [59, "59 秒"],
    [59.9, "59 秒"],
    [60, "1 分 0 秒"],
    [75, "1 分 15 秒"],
    [3725, "62 分 5 秒"],
  ])("elapsed %s s reads %s", (seconds, text) => {
    expect(elapsedText(seconds)).toBe(text);
  });

  it.each([
    [{ opening: true, confirming: true, cancelling: true }, "正在打开…"],
    [{ opening: true, confirming: false, cancelling: false, unpacking: true }, "正在解压…"],
    [{ opening: false, confirming: true, cancelling: true }, "正在确认…"],
    [{ opening: false, confirming: false, cancelling: true }, "正在取消…"],
    [{ opening: false, confirming: false, cancelling: false }, "取消"],
  ])("cancel button %o", (state, label) => {
    expect(cancelLabel(state)).toBe(label);
  });

  it.each([
    [{ error: "x", needsNode: true, updateMode: true, cli: true }, "重试"],
    [{ error: "", needsNode: true, updateMode: true, cli: true }, "安装 Node.js 并继续"],
    [{ error: "", needsNode: false, updateMode: true, cli: true }, "确认更新"],
    [{ error: "", needsNode: false, updateMode: false, cli: true }, "开始安装"],
    [{ error: "", needsNode: false, updateMode: false, cli: false }, "开始下载"],
  ])("start button %o", (state, label) => {
    expect(startLabel(state)).toBe(label);
  });
});

describe("when a poll succeeds", () => {
  const node = (version, npmVersion) => ({ version, npmVersion, source: "native", canInstall: true });
  it.each([
    ["Node.js 16 is not enough for Claude Code", "node", node("16.20.2", "8.19.4"), "claude", null, false],
    ["Node.js 16 is enough for Codex CLI", "node", node("16.20.2", "8.19.4"), "codex", null, true],
    ["Node.js without npm fits nothing", "node", node("22.1.0", null), "claude", null, false],
    ["Node.js 22 fits Claude Code", "node", node("22.1.0", "10.9.2"), "claude", null, true],
    ["updating Node.js: the same version is not done yet", "node", node("20.11.1", "10.2.4"), "node", "20.11.1", false],
    ["updating Node.js: another version is done", "node", node("22.12.0", "10.9.2"), "node", "20.11.1", true],
    ["installing Node.js: any version with npm", "node", node("22.12.0", "10.9.2"), "node", null, true],
    ["installing Node.js: npm missing", "node", node("22.12.0", ""), "node", null, false],
    ["a desktop app with a version", "workbuddy", { version: "1.0.0" }, "workbuddy", null, true],
    ["a desktop app still missing", "workbuddy", { version: null, error: "检测失败" }, "workbuddy", null, false],
    ["no answer", "workbuddy", null, "workbuddy", null, false],
  ])("%s", (_, awaited, result, id, startVersion, expected) => {
    expect(pollSucceeds(awaited, result, app(id), startVersion)).toBe(expected);
  });
});

describe("the version sent with an install", () => {
  it.each([
    ["the app, source equals the setting", "codex", true, true, "1.2.3", "1.2.3"],
    ["official chosen while the setting is the mirror", "codex", false, true, "1.2.3", null],
    ["mirror chosen while the setting is official", "codex", true, false, "1.2.3", null],
    ["Node.js before the tool", "node", true, true, "1.2.3", null],
    ["no known version", "codex", true, true, undefined, null],
  ])("%s", (_, id, source, setting, latest, expected) => {
    expect(installVersion(id, app("codex"), source, setting, latest)).toBe(expected);
  });
});

describe("what the dialog keeps when it opens", () => {
  const node = (version) => ({ version, npmVersion: "10.9.2", source: "native", canInstall: true });
  it.each([
    ["a first CLI install with a fitting Node.js", "codex", { node: node("22.1.0") }, { cli: true, desktop: false, needsNode: false, startVersion: null, updateMode: false }],
    ["a CLI install without Node.js", "claude", {}, { cli: true, desktop: false, needsNode: true, startVersion: null, updateMode: false }],
    ["a CLI update", "codex", { node: node("22.1.0"), codex: { version: "1.0.0" } }, { cli: true, desktop: false, needsNode: false, startVersion: "1.0.0", updateMode: true }],
    ["a desktop app never needs Node.js", "workbuddy", {}, { cli: false, desktop: true, needsNode: false, startVersion: null, updateMode: false }],
    ["a failed detection is no version", "workbuddy", { workbuddy: { version: null, error: "x" } }, { cli: false, desktop: true, needsNode: false, startVersion: null, updateMode: false }],
  ])("%s", (_, id, inventory, facts) => {
    expect(installFacts(app(id), inventory)).toEqual(facts);
  });
});

describe("the done view's line", () => {
  const rules = { name: "WorkBuddy", desktop: true, needsSetup: false };
  it.each([
    ["the detection's warning first", { warning: "注意", config: { site: "ent" } }, { needsSetup: true }, "注意"],
    ["what is left to configure", { config: {} }, { needsSetup: true }, "请先登录 Razozuz 或填写 API Key 完成配置，再打开 WorkBuddy。"],
    ["an existing configuration of a desktop app", { config: { site: "ent" } }, {}, "已识别到现有配置，可以直接使用。"],
    ["a CLI tool's configuration does not count", { config: { site: "ent" } }, { desktop: false }, "版本检测通过，可继续使用。"],
    ["no detection at all", undefined, {}, "版本检测通过，可继续使用。"],
  ])("%s", (_, current, changed, line) => {
    expect(doneLine(current, { ...rules, ...changed })).toBe(line);
  });
});
