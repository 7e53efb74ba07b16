import { describe, expect, it } from "vitest";
import { BUILTIN_APPS } from "./apps.js";
import { cardState, mainButtonState, menuItems } from "./appCard.js";

const app = (id) => BUILTIN_APPS.find((entry) => entry.id === id);
const node = { version: "20.11.1", npmVersion: "10.2.4", canInstall: true };

describe("MainButton: the first rule that applies", () => {
  it.each([
    ["no result yet", "claude", undefined, node, ["检测中", "", true, null]],
    ["detection failed", "claude", { version: "1.0.0", error: "x", canInstall: true }, node, ["查看原因", "", false, "details"]],
    ["configuration unreadable", "claude", { version: "1.0.0", configError: "x", canInstall: true }, node, ["查看原因", "", false, "details"]],
    ["not installable here", "workbuddy", { version: null, canInstall: false }, node, ["查看原因", "", false, "details"]],
    ["cli waits for node", "claude", { version: null, canInstall: true }, undefined, ["检查环境", "", true, null]],
    ["failure beats waiting for node", "claude", { version: null, canInstall: false }, undefined, ["查看原因", "", false, "details"]],
    ["desktop does not wait for node", "workbuddy", { version: null, canInstall: true }, undefined, ["官方下载", "primary", false, "install"]],
    ["runtime installed", "node", node, node, ["环境详情", "", false, "details"]],
    ["runtime missing", "node", { version: null, canInstall: true }, { version: null }, ["安装", "primary", false, "install"]],
    ["installed, no configuration", "claude", { version: "1.0.0", canInstall: true }, node, ["一键配置", "soft", false, "config"]],
    ["installed, foreign site", "codex-app", { version: "1.0.0", config: { site: "other" } }, node, ["一键配置", "soft", false, "config"]],
    ["installed and configured", "codex", { version: "1.0.0", config: { site: "ent" } }, node, ["打开", "primary", false, "open"]],
    ["installed elsewhere, configured", "claude", { version: "1.0.0", canInstall: false, config: { site: "razozuz" } }, node, ["打开", "primary", false, "open"]],
    ["cli not installed", "codex", { version: null, canInstall: true }, node, ["安装", "primary", false, "install"]],
    ["desktop not installed", "codex-app", { version: null, canInstall: true }, node, ["官方下载", "primary", false, "install"]],
  ])("%s", (_name, id, result, nodeResult, [label, variant, disabled, action]) => {
    const state = mainButtonState(app(id), result, nodeResult);
    expect([state.label, state.variant, state.disabled, state.action]).toEqual([label, variant, disabled, action]);
  });
});

describe("AppMenu items", () => {
  const labels = (id, result) => menuItems(app(id), result).map((item) => item.label);
  it.each([
    ["not installed", "claude", { version: null }, ["应用详情", "浏览器下载"]],
    ["cli without configuration keeps direct open", "claude", { version: "1.0.0" }, ["直接打开", "配置应用", "应用详情", "访问官网"]],
    ["desktop without configuration hides direct open", "workbuddy", { version: "1.0.0", config: { site: "other" } }, ["重新配置", "应用详情", "访问官网"]],
    ["configured desktop with a backup", "codex-app", { version: "1.0.0", config: { site: "razozuz", canRestore: true } }, ["直接打开", "重新配置", "应用详情", "访问官网", "恢复上次配置"]],
    ["runtime", "node", node, ["应用详情", "访问官网"]],
    ["no result", "codex", undefined, ["应用详情", "浏览器下载"]],
    ["restore offered without version", "codex", { version: null, config: { canRestore: true } }, ["应用详情", "浏览器下载", "恢复上次配置"]],
  ])("%s", (_name, id, result, expected) => {
    expect(labels(id, result)).toEqual(expected);
  });
});

describe("card state", () => {
  it.each([
    [undefined, { text: "检测中", ok: false, title: "" }],
    [{ version: null, error: "找不到命令" }, { text: "检测失败", ok: false, title: "找不到命令" }],
    [{ version: "1.2.3", warning: "不在 PATH 中" }, { text: "v1.2.3", ok: true, title: "不在 PATH 中" }],
    [{ version: "1.2.3", warning: "不在 PATH 中", error: "x" }, { text: "检测失败", ok: false, title: "不在 PATH 中" }],
    [{ version: "", canInstall: true }, { text: "未安装", ok: false, title: "" }],
  ])("%j", (result, expected) => {
    expect(cardState(result)).toEqual(expected);
  });
});
