import { afterEach, describe, expect, it, vi } from "vitest";
import { FAILURE_MESSAGE, OUTSIDE_MESSAGE, createBridge, errorText } from "./bridge.js";

afterEach(() => vi.useRealTimers());

function shellWith(invoke) {
  const calls = [];
  return {
    calls,
    invoke: (cmd, args) => {
      calls.push([cmd, args]);
      return invoke(cmd, args);
    },
    listen: (event, handler) => {
      calls.push([`listen:${event}`]);
      handler({ hello: event });
      return Promise.resolve(() => calls.push([`unlisten:${event}`]));
    },
  };
}

describe("errorText", () => {
  it.each([
    ["有其他任务正在执行，请稍后再试。", "有其他任务正在执行，请稍后再试。"],
    ["", ""],
    [new Error("boom"), FAILURE_MESSAGE],
    [{ message: "x" }, FAILURE_MESSAGE],
    [null, FAILURE_MESSAGE],
    [undefined, FAILURE_MESSAGE],
    [42, FAILURE_MESSAGE],
  ])("%j -> %j", (error, text) => {
    expect(errorText(error)).toBe(text);
  });
});

describe("outside the desktop program", () => {
  const opened = [];
  const bridge = createBridge(undefined, { openTab: (url) => opened.push(url), version: "0.1.15" });

  it("fails every command with the desktop-only message", async () => {
    expect(bridge.inShell).toBe(false);
    for (const name of ["detect", "catalog", "install", "plugin:dialog|open"]) {
      await expect(bridge.invokeCommand(name, { id: "claude" })).rejects.toBe(OUTSIDE_MESSAGE);
    }
    await expect(bridge.pickFolder("选择文件夹")).rejects.toBe(OUTSIDE_MESSAGE);
  });

  it("opens web pages itself and answers the built-in version", async () => {
    await bridge.openWebsite("codex");
    await bridge.openWebsite("ent");
    await bridge.openWebsite("console");
    expect(opened).toEqual([
      "https://developers.openai.com/codex/cli/",
      "https://ent.razozuz.com",
      "https://www.razozuz.com",
    ]);
    await expect(bridge.appVersion()).resolves.toBe("0.1.15");
    expect(await bridge.askRunning("workbuddy")).toBeNull();
    const unsubscribe = await bridge.subscribe("preset-links", () => {});
    expect(typeof unsubscribe).toBe("function");
  });

  it("treats an object without invoke and listen as no shell", () => {
    expect(createBridge({}).inShell).toBe(false);
    expect(createBridge({ invoke() {} }).inShell).toBe(false);
  });
});

describe("inside the desktop program", () => {
  it("passes commands and their answers through unchanged", async () => {
    const shell = shellWith((cmd) => {
      if (cmd === "detect") return Promise.resolve({ version: "1.0.0" });
      if (cmd === "install") return Promise.reject("有其他任务正在执行，请稍后再试。");
      if (cmd === "plugin:app|version") return Promise.resolve("0.1.15");
      if (cmd === "plugin:dialog|open" || cmd === "website") return Promise.resolve(null);
      throw new Error("thrown synchronously");
    });
    const bridge = createBridge(shell);
    expect(bridge.inShell).toBe(true);
    await expect(bridge.invokeCommand("detect", { id: "claude" })).resolves.toEqual({ version: "1.0.0" });
    await expect(bridge.invokeCommand("install", { id: "claude", mirror: true, version: null })).rejects.toBe(
      "有其他任务正在执行，请稍后再试。",
    );
    await expect(bridge.invokeCommand("session")).rejects.toBeInstanceOf(Error);
    await expect(bridge.appVersion()).resolves.toBe("0.1.15");
    await expect(bridge.pickFolder("选择文件夹")).resolves.toBeNull();
    await bridge.openWebsite("keys");
    expect(shell.calls).toEqual([
      ["detect", { id: "claude" }],
      ["install", { id: "claude", mirror: true, version: null }],
      ["session", {}],
      ["plugin:app|version", {}],
      ["plugin:dialog|open", { options: { directory: true, multiple: false, title: "选择文件夹" } }],
      ["website", { id: "keys" }],
    ]);
  });

  it("subscribes with the payload as the handler's argument", async () => {
    const shell = shellWith(() => Promise.resolve(null));
    const seen = [];
    const unsubscribe = await createBridge(shell).subscribe("download-progress", (p) => seen.push(p));
    unsubscribe();
    expect(seen).toEqual([{ hello: "download-progress" }]);
    expect(shell.calls).toEqual([["listen:download-progress"], ["unlisten:download-progress"]]);
  });
});

describe("askRunning", () => {
  function runningBridge(answer) {
    vi.useFakeTimers();
    const shell = shellWith(answer);
    return createBridge(shell);
  }

  it.each([
    ["true", () => Promise.resolve(true), true],
    ["false", () => Promise.resolve(false), false],
    ["a failure", () => Promise.reject("应用检测失败"), null],
    ["a non-boolean", () => Promise.resolve("yes"), null],
  ])("answers %s as given", async (_name, answer, expected) => {
    const bridge = runningBridge(answer);
    const result = bridge.askRunning("workbuddy");
    await vi.advanceTimersByTimeAsync(0);
    expect(await result).toBe(expected);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("is undetermined after 3 seconds without an answer", async () => {
    const bridge = runningBridge(() => new Promise(() => {}));
    let settled = "pending";
    bridge.askRunning("workbuddy").then((value) => {
      settled = value;
    });
    await vi.advanceTimersByTimeAsync(2999);
    expect(settled).toBe("pending");
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBeNull();
  });
});
