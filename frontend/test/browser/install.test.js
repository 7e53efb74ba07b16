// The install dialog in Chromium with the stub program and a controlled
// clock: starting jobs, reading progress, polling after an installer was
// opened, closing the copy an installer started and keeping the window on
// top meanwhile.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { copyFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { RESULTS, baseAnswers, browserAvailable, startHarness } from "./harness.js";

// Run by CTest, the views are also kept with the build's test artefacts.
const ARTEFACTS = process.env.RAZOZUZ_BINARY ? join(dirname(dirname(process.env.RAZOZUZ_BINARY)), "test-artefacts") : null;

async function shot(page, name) {
  const file = `${RESULTS}/${name}`;
  await page.screenshot({ path: file });
  if (ARTEFACTS) {
    mkdirSync(ARTEFACTS, { recursive: true });
    copyFileSync(file, join(ARTEFACTS, `chromium-${name}`));
  }
}

const START = Date.UTC(2026, 11, 31, 4, 0, 0);

const node = (version, npmVersion = "10.9.2") => ({
  ok: { version, npmVersion, source: "native", canInstall: true, path: "/usr/bin/node" },
});

describe.skipIf(!browserAvailable)("the install dialog", () => {
  let harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    if (harness) await harness.stop();
  });

  // Opens the page with the clock paused just after start-up. Stored versions
  // come from the daily tools check, so the page starts as one whose tools were
  // checked a moment ago: the start-up check asks for the program's update only
  // and keeps the versions a test stores.
  async function open(answers, options = {}) {
    const storage = { lastCheck: String(START), ...(options.storage || {}) };
    const view = await harness.open({ answers, fakeClock: START, ...options, storage });
    // A slow start-up may already have run past START + 1 s: pause a moment ahead instead.
    const now = await view.page.evaluate(() => Date.now());
    await view.page.clock.pauseAt(Math.max(START + 1000, now + 1000));
    return view;
  }

  const dialog = (page) => page.locator("dialog[open]");
  const calls = async (view, cmd) => (await view.calls()).filter((c) => c.cmd === cmd);
  const count = async (view, name) => (await view.names()).filter((n) => n === name).length;
  const setDetect = (page, id, entry) =>
    page.evaluate(([key, value]) => {
      window.__detect = { ...window.__detect, [key]: value };
      window.__stub.setAnswer("detect", window.__detect);
    }, [id, entry]);

  // The stub's per-app detect answers, kept in the page so single apps can change.
  async function keepDetect(page, detect) {
    await page.evaluate((d) => {
      window.__detect = d;
    }, detect);
  }

  async function openFromCard(page, id, label) {
    const button = page.locator(`article[data-app="${id}"] .actions > button:last-child`, { hasText: label });
    await button.waitFor();
    await expect.poll(() => button.isDisabled()).toBe(false);
    await button.click();
    await dialog(page).waitFor();
  }

  // The update dialog of an installed Node.js 20.11.1 where 22.12.0 is known, opened from the
  // environment page.
  async function openNodeUpdate(platform) {
    const detect = { ...baseAnswers().detect, node: node("20.11.1") };
    const view = await open(baseAnswers({ detect, install: { ok: null } }), {
      storage: { versions: JSON.stringify({ node: "22.12.0" }) },
      platform,
    });
    await keepDetect(view.page, detect);
    await view.page.getByRole("button", { name: "开发环境" }).click();
    await view.page.locator('.box[data-app="node"]').getByRole("button", { name: "更新" }).click();
    await dialog(view.page).waitFor();
    return view;
  }

  // On Windows `install` of Node.js answers once its installer was opened.
  it("installs Node.js first for Claude Code, polls until it fits, then installs the tool by itself", async () => {
    const detect = { ...baseAnswers().detect, node: node("16.20.2", "8.19.4") };
    const view = await open(baseAnswers({ detect, install: { ok: null } }), {
      storage: { versions: JSON.stringify({ claude: "2.1.0" }) },
      platform: "Win32",
    });
    const { page } = view;
    await keepDetect(page, detect);
    await openFromCard(page, "claude", "安装");
    expect(await dialog(page).locator("h2").textContent()).toBe("安装 Claude Code");
    expect(await dialog(page).locator(".callout strong").textContent()).toBe("先安装 Node.js LTS");
    expect(await dialog(page).locator(".callout").textContent()).toContain(
      "检测到缺少兼容的 Node.js 或 npm。将先打开系统安装程序，完成后继续安装 Claude Code。",
    );
    expect(await dialog(page).locator("p code").textContent()).toBe("claude");
    await shot(page, "install-start-needs-node.png");
    await dialog(page).getByRole("button", { name: "安装 Node.js 并继续" }).click();

    await dialog(page).getByText("已打开 Node.js 安装程序。请按系统提示完成安装。").waitFor();
    expect((await calls(view, "install")).map((c) => c.args)).toEqual([{ id: "node", mirror: true, version: null }]);
    expect(await dialog(page).locator(".callout.inline").textContent()).toBe(
      "正在检测安装结果，检测通过将继续安装 Claude Code…",
    );
    await shot(page, "install-waiting.png");

    // First poll at 1,800 ms; Node.js 16 is still too old for Claude Code.
    const polls = () => count(view, "detect:node");
    const before = await polls();
    await page.clock.runFor(1799);
    expect(await polls()).toBe(before);
    await page.clock.runFor(1);
    await expect.poll(polls).toBe(before + 1);
    // A failed detection keeps polling and says so.
    await setDetect(page, "node", { error: "检测 Node.js 失败。" });
    await page.clock.runFor(2599);
    expect(await polls()).toBe(before + 1);
    await page.clock.runFor(1);
    await expect.poll(polls).toBe(before + 2);
    await expect.poll(() => dialog(page).locator(".callout.inline").textContent()).toBe(
      "将自动重试检测，检测通过将继续安装 Claude Code…",
    );
    expect(await dialog(page).getByRole("alert").textContent()).toBe("检测 Node.js 失败。");

    // Node.js 22 fits: Claude Code is installed with the latest known version.
    await setDetect(page, "node", node("22.12.0"));
    await setDetect(page, "claude", { ok: { version: "2.1.0", source: "npm", canInstall: true, config: {} } });
    await page.clock.runFor(2600);
    await dialog(page).locator(".success").waitFor();
    expect((await calls(view, "install")).map((c) => c.args)).toEqual([
      { id: "node", mirror: true, version: null },
      { id: "claude", mirror: true, version: "2.1.0" },
    ]);
    expect(await dialog(page).locator(".success").textContent()).toBe("已完成安装 v2.1.0");
    expect(await dialog(page).locator("p").nth(1).textContent()).toBe("版本检测通过，可继续使用。");
    expect(await dialog(page).locator("footer button").allTextContents()).toEqual(["完成", "继续配置"]);
    await shot(page, "install-done.png");
    // No more polling once done.
    const after = await polls();
    await page.clock.runFor(10_000);
    expect(await polls()).toBe(after);

    await dialog(page).getByRole("button", { name: "完成" }).click();
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("已刷新本机状态");
    expect(await page.locator("dialog").count()).toBe(0);
    expect(await view.violations()).toEqual([]);
    expect(view.problems).toEqual([]);
    await view.close();
  });

  // Elsewhere the program unpacks the runtime itself and `install` answers once it is in place:
  // no installer to wait for, so the clock never moves here.
  it("confirms an unpacked Node.js at once outside Windows, then installs the tool by itself", async () => {
    const detect = { ...baseAnswers().detect, node: node("16.20.2", "8.19.4") };
    const view = await open(baseAnswers({ detect, install: { ok: null } }), {
      storage: { versions: JSON.stringify({ claude: "2.1.0" }) },
      platform: "Linux x86_64",
    });
    const { page } = view;
    await keepDetect(page, detect);
    await openFromCard(page, "claude", "安装");
    await setDetect(page, "node", { hold: true });
    await dialog(page).getByRole("button", { name: "安装 Node.js 并继续" }).click();
    await page.waitForFunction(() => window.__stub.heldCount("detect") === 1);
    expect(await dialog(page).locator('p[role="status"]').textContent()).toBe("正在确认安装结果");
    expect(await dialog(page).locator("p").nth(1).textContent()).toBe("正在检测命令版本。");
    expect(await dialog(page).locator(".row button").textContent()).toBe("正在确认…");
    expect(await dialog(page).textContent()).not.toContain("安装程序。请按系统提示完成安装。");
    await shot(page, "install-confirming-runtime.png");

    await setDetect(page, "node", node("22.12.0"));
    await setDetect(page, "claude", { ok: { version: "2.1.0", source: "npm", canInstall: true, config: {} } });
    await page.evaluate((entry) => window.__stub.release("detect", "node", entry), node("22.12.0"));
    await dialog(page).locator(".success").waitFor();
    expect(await dialog(page).locator(".success").textContent()).toBe("已完成安装 v2.1.0");
    expect((await calls(view, "install")).map((c) => c.args)).toEqual([
      { id: "node", mirror: true, version: null },
      { id: "claude", mirror: true, version: "2.1.0" },
    ]);
    await view.close();
  });

  it.each([
    ["a new version is done", node("22.12.0"), "已完成更新 v22.12.0", null],
    ["the old version fails", node("20.11.1"), null, "未能确认安装结果，请重新检测。"],
    [
      "another runtime first fails with its warning",
      { ok: { ...node("20.11.1").ok, warning: "PATH 中的 Node.js 不是 Razozuz 安装的版本。" } },
      null,
      "PATH 中的 Node.js 不是 Razozuz 安装的版本。",
    ],
  ])("updates an unpacked Node.js outside Windows: %s", async (_, after, success, failure) => {
    const view = await openNodeUpdate("Linux x86_64");
    const { page } = view;
    await setDetect(page, "node", after);
    await dialog(page).getByRole("button", { name: "确认更新" }).click();
    if (success) {
      await dialog(page).locator(".success").waitFor();
      expect(await dialog(page).locator(".success").textContent()).toBe(success);
    } else {
      await expect.poll(() => dialog(page).getByRole("alert").textContent().catch(() => null)).toBe(failure);
      expect(await dialog(page).locator("footer .primary").textContent()).toBe("重试");
    }
    expect(await dialog(page).textContent()).not.toContain("安装程序。请按系统提示完成安装。");
    await view.close();
  });

  it("follows a running job: progress of its own id only, percent, elapsed time, cancel and opening", async () => {
    const detect = { ...baseAnswers().detect, node: node("22.12.0") };
    const view = await open(baseAnswers({ detect, install: { hold: true } }));
    const { page } = view;
    await openFromCard(page, "codex", "安装");
    await dialog(page).getByRole("button", { name: "开始安装" }).click();
    await page.waitForFunction(() => window.__stub.heldCount("install") === 1);
    const bar = dialog(page).getByRole("progressbar");
    expect(await bar.getAttribute("aria-label")).toBe("正在处理");
    expect(await bar.getAttribute("class")).toBe("install-progress indeterminate");
    expect(await dialog(page).locator('p[role="status"]').textContent()).toBe("正在准备安装…");

    const emit = (payload) => page.evaluate((p) => window.__stub.emit("download-progress", p), payload);
    await emit({ id: "codex", stage: "正在从 npm 镜像下载并安装 CLI", percent: 104.7, phase: null });
    await page.clock.runFor(75_000);
    await expect.poll(() => bar.getAttribute("aria-label")).toBe("下载进度");
    expect(await bar.getAttribute("class")).toBe("install-progress");
    expect(await bar.getAttribute("aria-valuenow")).toBe("100");
    expect(await bar.getAttribute("aria-valuemin")).toBe("0");
    expect(await bar.getAttribute("aria-valuemax")).toBe("100");
    expect(await bar.locator("i").evaluate((i) => i.style.width)).toBe("100%");
    await expect.poll(() => dialog(page).locator(".row small").textContent()).toBe("下载进度 100% · 累计用时 1 分 15 秒");
    // npm's download is no installer's.
    expect(await dialog(page).locator("p").nth(1).textContent()).toBe("npm 正在下载依赖并安装，完成后会验证命令版本。");
    await shot(page, "install-running.png");

    // Another job's progress changes nothing.
    await emit({ id: "claude", stage: "别的任务", percent: 5, phase: null });
    expect(await dialog(page).locator('p[role="status"]').textContent()).toBe("正在从 npm 镜像下载并安装 CLI");

    // The frame is locked while running.
    await page.keyboard.press("Escape");
    await page.mouse.click(5, 5);
    expect(await page.locator("dialog[open]").count()).toBe(1);
    expect(await dialog(page).getByRole("button", { name: "关闭" }).isDisabled()).toBe(true);

    await dialog(page).getByRole("button", { name: "取消" }).click();
    await expect.poll(() => dialog(page).locator('p[role="status"]').textContent()).toBe("正在取消，请稍候…");
    expect(await calls(view, "cancel_install")).toHaveLength(1);
    const cancel = dialog(page).locator(".row button");
    expect(await cancel.textContent()).toBe("正在取消…");
    expect(await cancel.isDisabled()).toBe(true);

    // While an installer is being opened, cancel is not possible.
    await emit({ id: "codex", stage: "正在打开安装程序", percent: null, phase: "opening" });
    await expect.poll(() => cancel.textContent()).toBe("正在打开…");
    expect(await cancel.isDisabled()).toBe(true);
    expect(await dialog(page).locator('p[role="status"]').textContent()).toBe("正在打开安装程序");
    expect(await dialog(page).locator("p").nth(1).textContent()).toBe("请留意系统安装提示。");

    // The job ends with the native side's cancellation message.
    await page.evaluate(() => window.__stub.release("install", "codex", { error: "安装已取消。" }));
    await expect.poll(() => dialog(page).getByRole("alert").textContent()).toBe("安装已取消。");
    expect(await dialog(page).locator("footer .primary").textContent()).toBe("重试");
    expect(await dialog(page).getByRole("button", { name: "关闭" }).isDisabled()).toBe(false);
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator("dialog").count()).toBe(0);
    await view.close();
  });

  it.each([
    ["the detection's warning", "命令目录不在 PATH 中，请修复后重试。", "命令目录不在 PATH 中，请修复后重试。"],
    ["the fallback text", null, "未能确认安装结果，请重新检测。"],
  ])("fails a CLI install whose detection has no version with %s", async (_, warning, message) => {
    const detect = { ...baseAnswers().detect, node: node("22.12.0") };
    const view = await open(baseAnswers({ detect, install: { ok: null } }), {
      storage: { versions: JSON.stringify({ codex: "1.2.3" }), mirror: "true" },
    });
    const { page } = view;
    await keepDetect(page, detect);
    await openFromCard(page, "codex", "安装");
    // The official source while the setting is the mirror: no fixed version.
    await dialog(page).getByLabel("下载来源").selectOption({ label: "官方源" });
    await setDetect(page, "codex", { hold: true });
    await dialog(page).getByRole("button", { name: "开始安装" }).click();
    await page.waitForFunction(() => window.__stub.heldCount("detect") === 1);
    expect((await calls(view, "install")).map((c) => c.args)).toEqual([{ id: "codex", mirror: false, version: null }]);
    // Confirming: the job's later progress is dropped.
    await page.evaluate(() => window.__stub.emit("download-progress", { id: "codex", stage: "迟到的进度", percent: 50 }));
    expect(await dialog(page).locator('p[role="status"]').textContent()).toBe("正在确认安装结果");
    expect(await dialog(page).locator(".row button").textContent()).toBe("正在确认…");
    expect(await dialog(page).locator(".row button").isDisabled()).toBe(true);
    expect(await dialog(page).locator("p").nth(1).textContent()).toBe("正在检测命令版本。");
    await page.evaluate(
      (w) => window.__stub.release("detect", "codex", { ok: { version: null, source: "none", canInstall: true, warning: w } }),
      warning,
    );
    await expect.poll(() => dialog(page).getByRole("alert").textContent()).toBe(message);
    expect(await dialog(page).locator("footer .primary").textContent()).toBe("重试");
    await view.close();
  });

  it("sends the latest known version when the source is the setting's, and updates", async () => {
    const detect = {
      ...baseAnswers().detect,
      node: node("22.12.0"),
      codex: { ok: { version: "1.0.0", source: "npm", canInstall: true, config: { site: "razozuz" } } },
    };
    const view = await open(baseAnswers({ detect, install: { ok: null } }), {
      storage: { versions: JSON.stringify({ codex: "1.2.3" }), mirror: "false" },
    });
    const { page } = view;
    await keepDetect(page, detect);
    await page.locator('article[data-app="codex"] .actions > button.link', { hasText: "更新" }).click();
    await dialog(page).waitFor();
    expect(await dialog(page).locator("h2").textContent()).toBe("更新 Codex CLI");
    expect(await dialog(page).locator("p").first().textContent()).toBe(
      "当前 v1.0.0 → v1.2.3。无需关闭当前会话，下次启动时会使用新版本。",
    );
    expect(await dialog(page).getByLabel("下载来源").inputValue()).toBe("official");
    await setDetect(page, "codex", { ok: { ...detect.codex.ok, version: "1.2.3" } });
    await dialog(page).getByRole("button", { name: "确认更新" }).click();
    await dialog(page).locator(".success").waitFor();
    expect((await calls(view, "install")).map((c) => c.args)).toEqual([{ id: "codex", mirror: false, version: "1.2.3" }]);
    expect(await dialog(page).locator(".success").textContent()).toBe("已完成更新 v1.2.3");
    // In update mode there is nothing more to configure.
    expect(await dialog(page).locator("footer button").allTextContents()).toEqual(["完成"]);
    await view.close();
  });

  it("goes on from a finished install to the tool's configure dialog", async () => {
    const detect = { ...baseAnswers().detect, node: node("22.12.0") };
    const view = await open(baseAnswers({ detect, install: { ok: null } }), {
      storage: { versions: JSON.stringify({ codex: "1.2.3" }) },
    });
    const { page } = view;
    await keepDetect(page, detect);
    await openFromCard(page, "codex", "安装");
    await setDetect(page, "codex", { ok: { version: "1.2.3", source: "npm", canInstall: true, config: {} } });
    await dialog(page).getByRole("button", { name: "开始安装" }).click();
    await dialog(page).locator(".success").waitFor();
    await dialog(page).getByRole("button", { name: "继续配置" }).click();
    await expect.poll(() => dialog(page).locator("h2").textContent()).toBe("Codex CLI 配置");
    expect(await page.locator("dialog").count()).toBe(1);
    expect(await page.locator(".toast").count()).toBe(0);
    await view.close();
  });

  it("pins a first Codex App install while its started copy is closed, one call at a time", async () => {
    const detect = { ...baseAnswers().detect };
    const view = await open(
      baseAnswers({
        detect,
        install: { ok: null },
        quit_after_install: { hold: true },
        install_guide: { hold: true },
      }),
    );
    const { page } = view;
    await keepDetect(page, detect);
    await openFromCard(page, "codex-app", "官方下载");
    expect(await dialog(page).locator("h2").textContent()).toBe("下载 Codex App（ChatGPT）");
    const notice =
      "请保留此窗口，安装完成后 Razozuz 会回到前台。若勾选了「安装后启动」， Razozuz 会关闭自动打开的 Codex App，必要时会强制退出。请先别在应用中开始工作。请先完成配置再打开应用。";
    expect(await dialog(page).locator("p").allTextContents()).toEqual([
      "将下载官方完整安装包，校验完整性和发布者后打开安装程序。 安装包较大，耗时取决于网络和系统校验速度。请按系统提示安装 ChatGPT。",
      notice,
    ]);
    expect(await dialog(page).locator("select").count()).toBe(0);
    await shot(page, "install-start-desktop.png");
    await dialog(page).getByRole("button", { name: "开始下载" }).click();
    await dialog(page).getByText("已打开 ChatGPT 安装程序。请按系统提示完成安装。").waitFor();
    expect(await dialog(page).locator(".callout.inline").textContent()).toBe("正在检测安装结果…");

    await setDetect(page, "codex-app", { ok: { version: "26.1.2", source: "desktop", canInstall: true, config: {} } });
    await page.clock.runFor(1800);
    await page.waitForFunction(() => window.__stub.heldCount("quit_after_install") === 1);
    expect((await calls(view, "quit_after_install")).map((c) => c.args)).toEqual([{ id: "codex-app" }]);
    await dialog(page).getByText("正在检查 Codex App 是否自动启动。若应用未能正常退出，将强制退出。").waitFor();
    await shot(page, "install-quitting.png");
    await page.keyboard.press("Escape");
    expect(await page.locator("dialog[open]").count()).toBe(1);

    const guide = async () => (await calls(view, "install_guide")).map((c) => c.args.active);
    await expect.poll(guide).toEqual([true]);
    await dialog(page).getByRole("button", { name: "暂时取消置顶" }).click();
    await expect.poll(() => dialog(page).getByRole("button", { name: "暂时取消置顶" }).count()).toBe(0);
    // The release waits for the pin to finish.
    expect(await guide()).toEqual([true]);
    await page.evaluate(() => window.__stub.release("install_guide", null, { ok: null }));
    await expect.poll(guide).toEqual([true, false]);
    await page.evaluate(() => window.__stub.release("install_guide", null, { ok: null }));

    await page.evaluate(() => window.__stub.release("quit_after_install", null, { ok: true }));
    await dialog(page).locator(".success").waitFor();
    expect(await dialog(page).locator("p").nth(1).textContent()).toBe(
      "已退出自动启动的 Codex App。请先登录 Razozuz 或填写 API Key 完成配置，再打开 Codex App。",
    );
    expect(await dialog(page).locator("footer button").allTextContents()).toEqual(["稍后配置", "继续配置"]);
    await expect.poll(guide).toEqual([true, false, true]);
    await page.evaluate(() => window.__stub.release("install_guide", null, { ok: null }));
    await shot(page, "install-done-desktop.png");

    await dialog(page).getByRole("button", { name: "稍后配置" }).click();
    await expect.poll(() => page.locator("dialog").count()).toBe(0);
    await expect.poll(guide).toEqual([true, false, true, false]);
    await page.evaluate(() => window.__stub.release("install_guide", null, { ok: null }));
    expect(await count(view, "detect:codex-app")).toBeGreaterThanOrEqual(3);
    await view.close();
  });

  it("reports a started copy that would not quit, with the quit instructions on Windows", async () => {
    const detect = { ...baseAnswers().detect };
    const view = await open(
      baseAnswers({ detect, install: { ok: null }, quit_after_install: { error: "应用仍在运行。" } }),
      { platform: "Win32" },
    );
    const { page } = view;
    await keepDetect(page, detect);
    await openFromCard(page, "workbuddy", "官方下载");
    await dialog(page).getByRole("button", { name: "开始下载" }).click();
    await dialog(page).getByText("已打开 WorkBuddy 安装程序。请按系统提示完成安装。").waitFor();
    await setDetect(page, "workbuddy", { ok: { version: "1.4.0", source: "desktop", canInstall: true, config: { site: "razozuz" } } });
    await page.clock.runFor(1800);
    await dialog(page).locator(".success").waitFor();
    expect(await dialog(page).getByRole("alert").textContent()).toBe("未能退出 WorkBuddy。应用仍在运行。");
    expect(await dialog(page).locator("p").nth(1).textContent()).toBe("已识别到现有配置，可以直接使用。");
    expect(await dialog(page).locator(".callout").textContent()).toContain("右键点击 WorkBuddy 图标，选择「退出」。");
    // Configured already: nothing to continue with.
    expect(await dialog(page).locator("footer button").allTextContents()).toEqual(["完成"]);
    await view.close();
  });

  it("stops polling when the dialog closes, and ignores a poll answered afterwards", async () => {
    const detect = { ...baseAnswers().detect };
    const view = await open(baseAnswers({ detect, install: { ok: null } }));
    const { page } = view;
    await keepDetect(page, detect);
    await openFromCard(page, "workbuddy", "官方下载");
    await dialog(page).getByRole("button", { name: "开始下载" }).click();
    await dialog(page).getByText("稍后检测").waitFor();
    const polls = () => count(view, "detect:workbuddy");
    const before = await polls();
    await page.clock.runFor(1800);
    await expect.poll(polls).toBe(before + 1);
    await setDetect(page, "workbuddy", { hold: true });
    await page.clock.runFor(2600);
    await expect.poll(polls).toBe(before + 2);
    await dialog(page).getByRole("button", { name: "稍后检测" }).click();
    await expect.poll(() => page.locator("dialog").count()).toBe(0);
    await page.evaluate(() =>
      window.__stub.release("detect", "workbuddy", { ok: { version: "1.4.0", source: "desktop", canInstall: true } }),
    );
    await page.clock.runFor(30_000);
    expect(await polls()).toBe(before + 2);
    expect(await calls(view, "quit_after_install")).toEqual([]);

    // "重新下载" stops polling too and returns to the start view.
    await setDetect(page, "workbuddy", { ok: { version: null, source: "desktop", canInstall: true } });
    await page.getByRole("button", { name: "重新检测本机环境" }).click();
    await openFromCard(page, "workbuddy", "官方下载");
    await dialog(page).getByRole("button", { name: "开始下载" }).click();
    await dialog(page).getByRole("button", { name: "重新下载" }).click();
    await dialog(page).getByRole("button", { name: "开始下载" }).waitFor();
    const now = await polls();
    await page.clock.runFor(30_000);
    expect(await polls()).toBe(now);
    await view.close();
  });

  it("blocks the Node.js step when Node.js cannot be installed here", async () => {
    const detect = {
      ...baseAnswers().detect,
      node: { ok: { version: "16.20.2", npmVersion: "8.19.4", source: "manager", canInstall: false, warning: "Node.js 由 nvm 管理。" } },
    };
    const view = await open(baseAnswers({ detect }));
    const { page } = view;
    await openFromCard(page, "claude", "安装");
    const button = dialog(page).getByRole("button", { name: "安装 Node.js 并继续" });
    expect(await button.isDisabled()).toBe(true);
    expect(await dialog(page).locator("small").last().textContent()).toBe("Node.js 由 nvm 管理。");
    await dialog(page).getByRole("button", { name: "浏览器下载" }).click();
    expect(await calls(view, "website")).toEqual([{ cmd: "website", args: { id: "node" } }]);
    await view.close();
  });

  it("updates Node.js from the environment page once the version differs", async () => {
    const view = await openNodeUpdate("Win32");
    const { page } = view;
    expect(await dialog(page).locator("h2").textContent()).toBe("更新 Node.js");
    await dialog(page).getByRole("button", { name: "确认更新" }).click();
    expect((await calls(view, "install")).map((c) => c.args)).toEqual([{ id: "node", mirror: true, version: "22.12.0" }]);
    await dialog(page).getByText("已打开 Node.js 安装程序。请按系统提示完成安装。").waitFor();
    await page.clock.runFor(1800 + 2600);
    expect(await dialog(page).locator(".success").count()).toBe(0);
    await setDetect(page, "node", node("22.12.0"));
    await page.clock.runFor(2600);
    await dialog(page).locator(".success").waitFor();
    expect(await dialog(page).locator(".success").textContent()).toBe("已完成更新 v22.12.0");
    expect(await calls(view, "quit_after_install")).toEqual([]);
    await view.close();
  });
});
