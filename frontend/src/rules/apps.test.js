import { describe, expect, it } from "vitest";
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import {
  BUILTIN_APPS,
  acceptCatalog,
  displayVersion,
  isCodexFamily,
  isConfigurable,
  isNewerVersion,
  modeLabels,
  spacedLabel,
  needsConfiguration,
  nodeFits,
  passesFilter,
  relatedDesktopApp,
  siteLabels,
  textOf,
  updatableApps,
} from "./apps.js";

const fixture = JSON.parse(
  readFileSync(new URL("../../test/fixtures/catalog.json", import.meta.url), "utf8"),
);
const harness = fileURLToPath(new URL("../../../build/tools/razozuz-invoke", import.meta.url));

function nativeCatalog() {
  if (!existsSync(harness)) return null;
  try {
    const line = execFileSync(harness, ["catalog", '{"refresh":false}'], {
      encoding: "utf8",
      timeout: 20000,
    });
    const answer = JSON.parse(line.trim().split("\n").pop());
    return Array.isArray(answer.ok) ? answer.ok : null;
  } catch {
    return null;
  }
}

describe("built-in app list", () => {
  it("is the native catalog's answer, field for field and in written key order", () => {
    expect(BUILTIN_APPS).toEqual(fixture);
    BUILTIN_APPS.forEach((app, index) => {
      expect(Object.keys(app)).toEqual(Object.keys(fixture[index]));
    });
  });

  const native = nativeCatalog();
  it.skipIf(!native)("matches what the program's catalog command answers", () => {
    expect(native).toEqual(fixture);
    native.forEach((app, index) => expect(Object.keys(app)).toEqual(Object.keys(fixture[index])));
  });

  it("keeps every homepage an https address", () => {
    for (const app of BUILTIN_APPS) expect(app.homepage).toMatch(/^https:\/\/[^/]+\//);
  });
});

describe("labels", () => {
  it.each([
    ["account", undefined, "账号登录"],
    ["razozuz", "Razozuz", "Razozuz"],
    ["ent", "按量版", "按量站"],
    ["custom", "自定义 URL", "自定义 URL"],
    ["other", "其他服务", undefined],
  ])("%s: site %s, mode %s", (value, site, mode) => {
    expect(siteLabels[value]).toBe(site);
    expect(modeLabels[value]).toBe(mode);
  });
});

describe("a mode's label after Chinese text", () => {
  it.each([
    ["account", "账号登录"],
    ["razozuz", " Razozuz"],
    ["ent", "按量站"],
    ["custom", "自定义 URL"],
  ])("%s", (mode, spaced) => {
    expect(spacedLabel(modeLabels[mode])).toBe(spaced);
  });
});

describe("isNewerVersion", () => {
  it.each([
    ["1.2", "1.2.0", false],
    ["1.2.9", "1.10", true],
    ["1.10", "1.2.9", false],
    ["v1.2.9", "1.10", true],
    ["1.2.9", "v1.10", true],
    ["v1.0.0", "v1.0.0", false],
    ["2", "3", false],
    ["1.0.0", "1.0.1-beta", false],
    ["1.0.1-beta", "1.0.2", false],
    ["1.0.0", "2.0.0 (Claude Code)", false],
    ["1.9.9", "1.10.0", true],
    ["0.1.15", "0.1.16", true],
    ["1.0", "1.0.0.1", true],
    [null, "1.0.0", false],
    ["1.0.0", undefined, false],
    ["", "1.0.0", false],
    ["V1.0", "1.1", false],
  ])("%s -> %s is %s", (current, candidate, expected) => {
    expect(isNewerVersion(current, candidate)).toBe(expected);
  });
});

describe("displayVersion", () => {
  it.each([
    ["1.0.3", "v1.0.3"],
    ["v1.0.3", "v1.0.3"],
    ["latest", "latest"],
    [null, null],
    [undefined, undefined],
  ])("%s -> %s", (input, output) => {
    expect(displayVersion(input)).toBe(output);
  });
});

describe("textOf", () => {
  it.each([
    ["需要重新登录", "需要重新登录"],
    ["", ""],
    [null, ""],
    [undefined, ""],
    [3, ""],
    [{ text: "x" }, ""],
  ])("%s -> %j", (input, output) => {
    expect(textOf(input)).toBe(output);
  });
});

describe("nodeFits", () => {
  const claude = BUILTIN_APPS.find((app) => app.id === "claude");
  const codex = BUILTIN_APPS.find((app) => app.id === "codex");
  const custom = { id: "gemini", kind: "cli", minNode: null };
  it.each([
    [{ version: "16.20.2", npmVersion: "8.19.4" }, codex, true],
    [{ version: "16.20.2", npmVersion: "8.19.4" }, claude, false],
    [{ version: "22.1.0", npmVersion: null }, claude, false],
    [{ version: "22.1.0", npmVersion: "" }, claude, false],
    [{ version: null, npmVersion: "10.0.0" }, codex, false],
    [{ version: "18.0.0", npmVersion: "9.0.0" }, custom, true],
    [{ version: "17.9.0", npmVersion: "9.0.0" }, { ...custom, minNode: 0 }, false],
    [{ version: "v20.0.0", npmVersion: "9.0.0" }, codex, false],
    [undefined, codex, false],
  ])("%j for %j is %s", (result, app, expected) => {
    expect(nodeFits(result, app)).toBe(expected);
  });
});

describe("configuration rules", () => {
  it.each([
    ["claude", undefined, true],
    ["claude", { config: {} }, true],
    ["claude", { config: { site: "other" } }, true],
    ["claude", { config: { site: "razozuz" } }, false],
    ["codex-app", { configError: "坏了" }, true],
    ["workbuddy", { config: { site: "custom" } }, false],
    ["node", { config: {} }, false],
  ])("needsConfiguration(%s, %j) is %s", (id, result, expected) => {
    expect(needsConfiguration(id, result)).toBe(expected);
  });

  it("names the configurable apps and the Codex family", () => {
    expect(["codex", "codex-app", "claude", "workbuddy", "node", "x"].map(isConfigurable)).toEqual([
      true, true, true, true, false, false,
    ]);
    expect(["codex", "codex-app", "claude"].map(isCodexFamily)).toEqual([true, true, false]);
  });

  it("finds the related desktop app", () => {
    const claude = BUILTIN_APPS[1];
    const codex = BUILTIN_APPS[2];
    const workbuddy = BUILTIN_APPS[3];
    expect(relatedDesktopApp(claude, BUILTIN_APPS)).toBeNull();
    expect(relatedDesktopApp(workbuddy, BUILTIN_APPS)).toBe(workbuddy);
    expect(relatedDesktopApp(codex, [codex]).id).toBe("codex-app");
    const renamed = { ...BUILTIN_APPS[0], name: "新名字" };
    expect(relatedDesktopApp(codex, [renamed, codex])).toBe(renamed);
  });
});

describe("lists", () => {
  const inventory = {
    "codex-app": { version: "1.0.0" },
    claude: { version: "2.0.0" },
    codex: { version: null },
    node: { version: "20.1.0" },
  };
  it.each([
    ["all", ["codex-app", "claude", "codex", "workbuddy", "node"]],
    ["cli", ["claude", "codex"]],
    ["desktop", ["codex-app", "workbuddy"]],
    ["installed", ["codex-app", "claude", "node"]],
  ])("filter %s", (filter, ids) => {
    expect(BUILTIN_APPS.filter((app) => passesFilter(app, filter, inventory)).map((a) => a.id)).toEqual(ids);
  });

  it("counts the runtime among the updatable apps", () => {
    const versions = { claude: "2.0.1", node: "22.0.0", "codex-app": "1.0.0", codex: "1.0.0" };
    expect(updatableApps(BUILTIN_APPS, inventory, versions).map((a) => a.id)).toEqual(["claude", "node"]);
  });

  it("accepts only a catalog that is a list of app records", () => {
    expect(acceptCatalog(fixture)).toEqual(fixture);
    expect(acceptCatalog(null)).toBeNull();
    expect(acceptCatalog({ apps: [] })).toBeNull();
    expect(acceptCatalog([{ id: "x" }])).toBeNull();
  });
});
