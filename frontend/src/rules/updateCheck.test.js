import { afterEach, describe, expect, it } from "vitest";
import { memoryStorage } from "../../test/memoryStorage.js";
import { BUILTIN_APPS } from "./apps.js";
import { useStorage } from "./preferences.js";
import { TOOLS_CHECK_INTERVAL_MS, acceptUpdate, createUpdateCheck } from "./updateCheck.js";

const NOW = Date.UTC(2026, 11, 31, 8, 0, 0);
const HOUR = 3_600_000;
const GEMINI = { id: "gemini", name: "Gemini CLI", kind: "cli" };

afterEach(() => useStorage(null));

// A check over scripted command answers. answers[cmd] is a value, an
// {error} record, a function of the arguments, or "hold" (the call waits for
// release(cmd)).
function setup({ storage = {}, answers = {}, inShell = true } = {}) {
  const store = memoryStorage(storage);
  useStorage(store);
  const calls = [];
  const held = [];
  const record = { toasts: [], checking: [], errors: [], triggers: [], versions: [], updates: [], apps: [], detectAll: [], refresh: [] };
  function invoke(cmd, args) {
    calls.push(args && args.id ? `${cmd}:${args.id}` : cmd);
    let answer = answers[cmd];
    if (typeof answer === "function") answer = answer(args);
    if (answer === "hold") return new Promise((resolve, reject) => held.push({ cmd, resolve, reject }));
    if (answer && typeof answer === "object" && "error" in answer) return Promise.reject(answer.error);
    return Promise.resolve(answer === undefined ? null : answer);
  }
  const check = createUpdateCheck({
    inShell,
    invoke,
    notify: (text) => record.toasts.push(text),
    now: () => NOW,
    mirror: () => false,
    setApps: (list) => record.apps.push(list.map((a) => a.id)),
    detectAll: (list) => {
      record.detectAll.push(list.map((a) => a.id));
      return Promise.resolve();
    },
    refresh: (id) => {
      record.refresh.push(id);
      return Promise.resolve({});
    },
    setVersions: (map) => record.versions.push(map),
    setUpdate: (update) => record.updates.push(update),
    setChecking: (on) => record.checking.push(on),
    setUpdateErrors: (text) => record.errors.push(text),
    setSelfTrigger: (kind) => record.triggers.push(kind),
  });
  function release(cmd, value) {
    const index = held.findIndex((h) => h.cmd === cmd);
    const [call] = held.splice(index, 1);
    call.resolve(value);
  }
  return { check, calls, record, store, release };
}

const latestOk = { "codex-app": "x", claude: "2.1.0", codex: "0.50.0", node: "22.12.0", gemini: "1.0.0" };
const catalogWithGemini = [...BUILTIN_APPS, GEMINI];

describe("the start-up check", () => {
  it.each([
    ["23 hours after the last tools check runs only check_update", 23, ["check_update"]],
    [
      "25 hours after it also refreshes the catalog, detects apps the built-in list lacks and looks up every non-desktop app",
      25,
      ["catalog", "check_update", "latest:claude", "latest:codex", "latest:node", "latest:gemini"],
    ],
  ])("%s", async (_, hours, expected) => {
    const { check, calls, record, store } = setup({
      storage: { lastCheck: String(NOW - hours * HOUR) },
      answers: { check_update: { enabled: false }, catalog: catalogWithGemini, latest: (args) => latestOk[args.id] },
    });
    await check.checkUpdates(BUILTIN_APPS, "startup");
    expect(calls).toEqual(expected);
    if (hours > 24) {
      expect(record.refresh).toEqual(["gemini"]);
      expect(record.detectAll).toEqual([]);
      expect(record.versions).toEqual([{ claude: "2.1.0", codex: "0.50.0", node: "22.12.0", gemini: "1.0.0" }]);
      expect(JSON.parse(store.data.get("versions"))).toEqual(record.versions[0]);
      expect(store.data.get("lastCheck")).toBe(String(NOW));
    } else {
      expect(store.data.get("lastCheck")).toBe(String(NOW - hours * HOUR));
    }
    expect(record.checking).toEqual([true, false]);
    expect(JSON.parse(store.data.get("update"))).toEqual({ enabled: false });
    expect(record.toasts).toEqual([]);
  });

  it("counts exactly one day as not due yet", async () => {
    const { check, calls } = setup({ storage: { lastCheck: String(NOW - TOOLS_CHECK_INTERVAL_MS) } });
    await check.checkUpdates(BUILTIN_APPS, "startup");
    expect(calls).toEqual(["check_update"]);
  });
});

describe("the self-update trigger", () => {
  const newer = { enabled: true, version: "0.2.0", notes: null };
  it.each([
    ["a manual check asks even for a skipped version", "manual", "0.2.0", ["manual"]],
    ["a start-up check asks for a version not skipped", "startup", "0.1.99", ["auto"]],
    ["a start-up check leaves a skipped version alone", "startup", "0.2.0", []],
    ["opening the page never asks", "page", null, []],
  ])("%s", async (_, kind, skipped, triggers) => {
    const storage = { lastCheck: String(NOW) };
    if (skipped) storage.skippedUpdate = skipped;
    const { check, record } = setup({ storage, answers: { check_update: newer, latest: "1.0.0" } });
    await check.checkUpdates(BUILTIN_APPS, kind);
    expect(record.triggers).toEqual(triggers);
    expect(record.updates).toEqual([newer]);
    // A manual check that asked for the dialog says nothing more.
    if (kind === "manual") expect(record.toasts).toEqual([]);
  });

  it("is not asked for by a build without an update channel or with no release", async () => {
    for (const answer of [{ enabled: false }, { enabled: true }]) {
      const { check, record } = setup({ storage: { lastCheck: String(NOW) }, answers: { check_update: answer, catalog: BUILTIN_APPS, latest: "1.0.0" } });
      await check.checkUpdates(BUILTIN_APPS, "manual");
      expect(record.triggers).toEqual([]);
      expect(record.toasts).toEqual(["检查完成"]);
    }
  });
});

describe("failures", () => {
  it("collects every failure, keeps checking and leaves a failed app without a version", async () => {
    const { check, record, store } = setup({
      answers: {
        check_update: { error: "无法检查 Razozuz 更新。" },
        catalog: { error: "应用目录校验失败，保留上次可用的目录。" },
        latest: (args) => (args.id === "claude" ? { error: "网络错误" } : latestOk[args.id]),
      },
    });
    await check.checkUpdates(BUILTIN_APPS, "manual");
    expect(record.errors).toHaveLength(1);
    expect(record.errors[0].split(" · ").sort()).toEqual(
      ["无法检查 Razozuz 更新。", "应用目录校验失败，保留上次可用的目录。", "Claude Code 检查更新失败"].sort(),
    );
    expect(record.versions).toEqual([{ codex: "0.50.0", node: "22.12.0" }]);
    expect(record.detectAll).toEqual([BUILTIN_APPS.map((a) => a.id)]);
    expect(record.apps).toEqual([]);
    expect(record.toasts).toEqual(["部分版本未能获取，请在更新管理中重试。"]);
    expect(store.data.has("update")).toBe(false);
  });

  it("treats an answer that is not an update record as a failure", async () => {
    expect(acceptUpdate({ enabled: "yes" })).toBe(null);
    expect(acceptUpdate({ enabled: true, version: "", notes: "x" })).toEqual({ enabled: true });
    const { check, record } = setup({ storage: { lastCheck: String(NOW) }, answers: { check_update: [1], catalog: BUILTIN_APPS, latest: "1.0.0" } });
    await check.checkUpdates(BUILTIN_APPS, "manual");
    expect(record.errors).toEqual(["操作失败，请稍后重试。"]);
  });

  it("outside the desktop program says so for a manual check only", async () => {
    const { check, calls, record } = setup({ inShell: false });
    await check.checkUpdates(BUILTIN_APPS, "page");
    await check.checkUpdates(BUILTIN_APPS, "manual");
    expect(calls).toEqual([]);
    expect(record.toasts).toEqual(["请使用桌面端检查更新"]);
  });
});

describe("one check at a time", () => {
  it("a second call joins the running check, attaching the tools check it lacked", async () => {
    const answers = { check_update: "hold", catalog: BUILTIN_APPS, latest: "hold" };
    const { check, calls, record, release } = setup({ storage: { lastCheck: String(NOW) }, answers });
    const first = check.checkUpdates(BUILTIN_APPS, "startup");
    const second = check.checkUpdates(BUILTIN_APPS, "page");
    expect(second).toBe(first);
    expect(calls).toEqual(["check_update", "catalog"]);
    release("check_update", { enabled: true });
    await new Promise((resolve) => setTimeout(resolve, 0));
    // The running check waits for the attached tools check before it reports.
    expect(record.checking).toEqual([true]);
    expect(calls).toEqual(["check_update", "catalog", "latest:claude", "latest:codex", "latest:node"]);
    release("latest", "2.1.0");
    release("latest", "0.50.0");
    release("latest", "22.12.0");
    await first;
    expect(record.checking).toEqual([true, false]);
    expect(record.versions).toEqual([{ claude: "2.1.0", codex: "0.50.0", node: "22.12.0" }]);
    // Once it has ended, the next call starts a check of its own.
    Object.assign(answers, { check_update: { enabled: true }, latest: "1.0.0" });
    await check.checkUpdates(BUILTIN_APPS, "page");
    expect(calls.filter((c) => c === "check_update")).toHaveLength(2);
  });
});
