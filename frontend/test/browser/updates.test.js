// The updates page, the self-update dialog, the settings page and the help
// dialog in Chromium against the stub.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { BUILTIN_APPS } from "../../src/rules/apps.js";
import { RESULTS, baseAnswers, browserAvailable, startHarness } from "./harness.js";

const NEWER = { enabled: true, version: "0.2.0", notes: "修复若干问题。" };

function answers(overrides = {}) {
  return baseAnswers({
    detect: {
      ...baseAnswers().detect,
      claude: { ok: { version: "2.0.14", source: "npm", canInstall: true, config: { site: "ent" } } },
      codex: { ok: { version: "0.50.0", source: "npm", canInstall: true, config: { site: "ent" } } },
      workbuddy: { ok: { version: "1.4.0", source: "desktop", canInstall: true, config: { site: "razozuz" } } },
      node: { ok: { version: "20.11.1", source: "native", npmVersion: "10.2.4", canInstall: true } },
    },
    catalog: { ok: null },
    check_update: { ok: { enabled: true } },
    latest: { ok: "1.0.0" },
    ...overrides,
  });
}

describe.skipIf(!browserAvailable)("updates and settings", () => {
  let harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    if (harness) await harness.stop();
  });

  const count = async (view, cmd) => (await view.names()).filter((n) => n === cmd || n.startsWith(`${cmd}:`)).length;
  const settled = (page) => page.waitForFunction(() => !document.querySelector(".content .row > button.end")?.disabled);

  it("lists the program and every detected app with its version state", async () => {
    const view = await harness.open({
      answers: answers({
        latest: { error: "网络错误" },
        check_update: { ok: { enabled: false } },
      }),
      storage: { auto: "false", versions: JSON.stringify({ codex: "0.50.0", node: "22.12.0" }) },
    });
    const { page } = view;
    await page.locator('article[data-app="claude"] .state', { hasText: "v2.0.14" }).waitFor();
    const program = page.locator('[data-app="self"] small');
    await page.getByRole("button", { name: "更新管理" }).click();
    await page.locator('.box.list [data-app="node"]').waitFor();
    await settled(page);
    expect(await program.textContent()).toBe("v0.1.15 · 当前构建未启用在线更新");
    // Every failed lookup is named; the others stay as they were found.
    expect((await page.locator(".content > .alert").textContent()).split(" · ").sort()).toEqual(
      ["Claude Code 检查更新失败", "Codex CLI 检查更新失败", "Node.js 检查更新失败", "操作失败，请稍后重试。"].sort(),
    );
    const rows = await page.$$eval(".box.list > .row", (rows) =>
      rows.map((r) => [r.dataset.app, r.querySelector("small").textContent, r.querySelector(".end") ? r.querySelector(".end").textContent : null]),
    );
    expect(rows).toEqual([
      ["self", "v0.1.15 · 当前构建未启用在线更新", null],
      ["claude", "v2.0.14 · 暂无版本信息", null],
      ["codex", "v0.50.0 · 暂无版本信息", null],
      ["workbuddy", "v1.4.0 · 应用内更新", "打开"],
      ["node", "v20.11.1 · 暂无版本信息", null],
    ]);
    expect(await page.locator(".content > p").first().textContent()).toBe("可更新 0 项。桌面应用由各自的官方渠道提供更新。");
    expect(await page.evaluate(() => localStorage.getItem("versions"))).toBe("{}");
    expect(await page.locator("dialog").count()).toBe(0);

    // Found versions: updatable apps get their button and count.
    await page.evaluate(() => window.__stub.setAnswer("latest", { ok: "2.1.0" }));
    await page.evaluate(() => window.__stub.setAnswer("check_update", { ok: { enabled: true } }));
    await page.locator(".content").getByRole("button", { name: "检查更新" }).click();
    await expect.poll(() => page.locator(".toast span").textContent().catch(() => null)).toBe("部分版本未能获取，请在更新管理中重试。");
    await expect.poll(() => page.locator('.box.list [data-app="claude"] small').textContent()).toBe("v2.0.14 → v2.1.0");
    expect(await page.locator('.box.list [data-app="claude"] .end').textContent()).toBe("更新");
    expect(await page.locator('.box.list [data-app="workbuddy"] small').textContent()).toBe("v1.4.0 · 应用内更新");
    expect(await program.textContent()).toBe("v0.1.15 · 已是最新版本");
    expect(await page.locator('.box.list [data-app="node"] small').textContent()).toBe("v20.11.1 · 无可用更新");
    expect(await page.locator(".content > p").first().textContent()).toBe("可更新 2 项。桌面应用由各自的官方渠道提供更新。");
    expect(await page.locator("nav .count").textContent()).toBe("2");
    await page.screenshot({ path: `${RESULTS}/updates.png` });
    await view.close();
  });

  it("runs the tools check at start-up only a day after the last one", async () => {
    const now = Date.UTC(2026, 11, 31, 6, 0, 0);
    const extra = { ...BUILTIN_APPS[1], id: "gemini", name: "Gemini CLI", icon: "gemini" };
    for (const [hours, expected] of [
      [23, []],
      [25, ["catalog", "detect:gemini", "latest:claude", "latest:codex", "latest:node", "latest:gemini"]],
    ]) {
      const view = await harness.open({
        answers: answers({ catalog: { ok: [...BUILTIN_APPS, extra] } }),
        storage: { lastCheck: String(now - hours * 3_600_000) },
        fixedTime: now,
      });
      const { page } = view;
      await page.waitForFunction(() => window.__stub.calls.some((c) => c.cmd === "check_update"));
      await page.waitForTimeout(300);
      const names = await view.names();
      // After the start-up's own catalog request and detection.
      const start = names.indexOf("check_update");
      const later = names.slice(names.indexOf("session") + 1).filter((n) => !["check_update", "sync_analytics"].includes(n));
      expect(start).toBeGreaterThan(0);
      expect(later.sort()).toEqual([...expected].sort());
      expect(await page.evaluate(() => localStorage.getItem("lastCheck"))).toBe(String(hours > 24 ? now : now - hours * 3_600_000));
      await view.close();
    }
  });

  it("opens the self-update dialog for a manual check only, even with automatic checks off and the version skipped", async () => {
    const view = await harness.open({
      answers: answers({ check_update: { ok: NEWER } }),
      storage: { auto: "false", skippedUpdate: "0.2.0" },
    });
    const { page } = view;
    await page.locator('article[data-app="claude"] .state', { hasText: "v2.0.14" }).waitFor();
    expect(await count(view, "check_update")).toBe(0);
    await page.getByRole("button", { name: "更新管理" }).click();
    await expect.poll(() => page.locator('[data-app="self"] small').textContent()).toBe("v0.1.15 · 新版本 v0.2.0");
    await settled(page);
    // Going from the updates page to itself starts nothing.
    await page.getByRole("button", { name: "更新管理" }).click();
    expect(await count(view, "check_update")).toBe(1);
    expect(await page.locator("dialog").count()).toBe(0);
    // Codex CLI and the program.
    expect(await page.locator("nav .count").textContent()).toBe("2");

    await page.locator(".content").getByRole("button", { name: "检查更新" }).click();
    const dialog = page.locator("dialog[open]");
    await expect.poll(() => dialog.locator("h2").textContent().catch(() => null)).toBe("发现新版 Razozuz v0.2.0");
    expect(await dialog.locator("p.notes").textContent()).toBe("修复若干问题。");
    expect(await dialog.locator("p:not(.notes)").textContent()).toBe("当前版本 v0.1.15。下载完成后，Razozuz 会自动安装并重启。");
    // No "检查完成" toast when the dialog was asked for.
    expect(await page.locator(".toast").count()).toBe(0);
    await dialog.getByRole("button", { name: "稍后" }).click();
    await page.getByRole("button", { name: "查看更新" }).click();
    await page.locator("dialog[open]").getByRole("button", { name: "跳过此版本" }).click();
    expect(await page.evaluate(() => localStorage.getItem("skippedUpdate"))).toBe("0.2.0");
    expect(await page.locator("dialog").count()).toBe(0);
    await view.close();
  });

  it("opens the dialog of a start-up check once the open dialog has closed, and never for a skipped version", async () => {
    for (const [skipped, expected] of [
      [null, 1],
      ["0.2.0", 0],
    ]) {
      const storage = { lastCheck: String(Date.now()) };
      if (skipped) storage.skippedUpdate = skipped;
      const view = await harness.open({ answers: answers({ check_update: { hold: true } }), storage });
      const { page } = view;
      await page.waitForFunction(() => window.__stub.heldCount("check_update") === 1);
      await page.getByRole("button", { name: "使用帮助" }).click();
      await page.evaluate((answer) => window.__stub.release("check_update", null, { ok: answer }), NEWER);
      await expect.poll(() => page.locator("nav .count").textContent().catch(() => null)).toBe("1");
      expect(await page.locator("dialog[open] h2").textContent()).toBe("新手指南");
      await page.locator("dialog[open]").getByRole("button", { name: "知道了" }).click();
      await expect.poll(() => page.locator("dialog[open] h2").count()).toBe(expected);
      if (expected) expect(await page.locator("dialog[open] h2").textContent()).toBe("发现新版 Razozuz v0.2.0");
      await view.close();
    }
  });

  it("drops a pending start-up trigger once automatic checks are turned off", async () => {
    const view = await harness.open({ answers: answers({ check_update: { hold: true } }), storage: { lastCheck: String(Date.now()) } });
    const { page } = view;
    await page.waitForFunction(() => window.__stub.heldCount("check_update") === 1);
    await page.getByRole("button", { name: "Claude Code 更多操作" }).click();
    await page.evaluate((answer) => window.__stub.release("check_update", null, { ok: answer }), NEWER);
    await expect.poll(() => page.locator("nav .count").textContent().catch(() => null)).toBe("1");
    // The menu is still open: the trigger waits.
    expect(await page.locator(".popup").count()).toBe(1);
    await page.getByRole("button", { name: "设置" }).click();
    await expect.poll(() => page.locator("dialog[open] h2").textContent().catch(() => null)).toBe("发现新版 Razozuz v0.2.0");
    await view.close();

    const off = await harness.open({ answers: answers({ check_update: { hold: true } }), storage: { lastCheck: String(Date.now()) } });
    await off.page.waitForFunction(() => window.__stub.heldCount("check_update") === 1);
    await off.page.getByRole("button", { name: "设置" }).click();
    await off.page.getByRole("switch", { name: "自动检查更新" }).click();
    await off.page.evaluate((answer) => window.__stub.release("check_update", null, { ok: answer }), NEWER);
    await expect.poll(() => off.page.locator("nav .count").textContent().catch(() => null)).toBe("1");
    await off.page.waitForTimeout(200);
    expect(await off.page.locator("dialog").count()).toBe(0);
    await off.close();
  });

  it("installs the update with progress, and offers the download page after a failure", async () => {
    const view = await harness.open({ answers: answers({ check_update: { ok: NEWER }, update_self: { hold: true } }), storage: { lastCheck: String(Date.now()) } });
    const { page } = view;
    const dialog = page.locator("dialog[open]");
    await expect.poll(() => dialog.locator("h2").textContent().catch(() => null)).toBe("发现新版 Razozuz v0.2.0");
    await dialog.getByRole("button", { name: "下载并安装" }).click();
    expect(await dialog.getByRole("button", { name: "正在更新…" }).isDisabled()).toBe(true);
    expect(await dialog.locator(".row span").textContent()).toBe("正在确认更新版本…");
    expect(await dialog.getByRole("progressbar", { name: "更新进度" }).evaluate((p) => p.hasAttribute("value"))).toBe(false);
    await page.evaluate(() => {
      window.__stub.emit("download-progress", { id: "claude", stage: "下载 Claude Code", percent: 90, phase: null });
      window.__stub.emit("download-progress", { id: "self", stage: "下载 Razozuz 更新", percent: 41.6, phase: null });
    });
    await expect.poll(() => dialog.locator(".row").textContent()).toBe("下载 Razozuz 更新42%");
    expect(await dialog.getByRole("progressbar").evaluate((p) => p.value)).toBeCloseTo(41.6);
    for (const name of ["跳过此版本", "稍后", "关闭"]) expect(await dialog.getByRole("button", { name }).isDisabled()).toBe(true);
    await page.keyboard.press("Escape");
    expect(await page.locator("dialog[open]").count()).toBe(1);
    expect((await view.calls()).filter((c) => c.cmd === "update_self").map((c) => c.args)).toEqual([{ version: "0.2.0" }]);
    await page.screenshot({ path: `${RESULTS}/self-update.png` });
    await page.evaluate(() => window.__stub.release("update_self", null, { error: "更新版本已变化，请重新检查。" }));
    await expect.poll(() => dialog.getByRole("alert").textContent().catch(() => null)).toBe("更新版本已变化，请重新检查。");
    await dialog.getByRole("button", { name: "前往官网下载" }).click();
    expect((await view.calls()).filter((c) => c.cmd === "website").map((c) => c.args)).toEqual([{ id: "home" }]);
    expect(await dialog.getByRole("button", { name: "下载并安装" }).isDisabled()).toBe(false);
    await view.close();
  });

  it("changes every setting and keeps the stored preferences in step", async () => {
    const view = await harness.open({
      answers: answers({ catalog: { ok: BUILTIN_APPS }, startup_presets: { hold: true }, workspace_info: { ok: { path: "/home/u/Documents/Razozuz", enabled: true } } }),
      storage: {
        auto: "false",
        "presetUrl:claude": "https://preset.example",
        "presetUrl:codex": "https://preset.example",
        "presetUrl:workbuddy": "https://preset.example",
      },
    });
    const { page } = view;
    await page.getByRole("button", { name: "设置" }).click();
    const headings = await page.$$eval(".box.list > .row h3", (h) => h.map((x) => x.textContent));
    expect(headings).toEqual(["账号", "默认配置方式", "下载来源", "自动检查更新", "临时 API Key", "Razozuz Desktop"]);
    expect(await page.locator(".box.list > .row").first().textContent()).toBe("账号未登录，仍可通过 API Key 配置工具登录 Razozuz");
    const mode = page.getByRole("combobox", { name: "默认配置方式" });
    expect(await mode.locator("option").allTextContents()).toEqual(["账号登录", "Razozuz", "按量站", "自定义 URL"]);
    expect(await mode.inputValue()).toBe("account");
    await mode.selectOption("custom");
    const stored = () => page.evaluate(() => ({ ...localStorage }));
    expect(await stored()).toMatchObject({ configurationMode: "custom" });
    expect(Object.keys(await stored()).filter((k) => k.startsWith("presetUrl:"))).toEqual([]);
    // A start-up preset arriving after the user's own choice does not override it.
    await page.evaluate(() =>
      window.__stub.release("startup_presets", null, { ok: { clipboard: null, clipboardId: null, links: ["razozuz://preset?mode=ent&apiKey=sk-p"] } }),
    );
    await page.waitForTimeout(100);
    expect((await stored()).configurationMode).toBe("custom");
    expect(await mode.inputValue()).toBe("custom");

    const source = page.getByRole("combobox", { name: "下载来源" });
    expect(await source.inputValue()).toBe("mirror");
    await source.selectOption("official");
    expect((await stored()).mirror).toBe("false");

    const auto = page.getByRole("switch", { name: "自动检查更新" });
    expect(await auto.getAttribute("class")).toBe("toggle");
    await auto.click();
    expect(await auto.getAttribute("class")).toBe("toggle checked");
    expect((await stored()).auto).toBe("true");

    await page.getByRole("button", { name: "立即清除" }).click();
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("已清除本次临时密钥");

    await page.locator(".advanced summary").click();
    const workspace = page.getByRole("switch", { name: "工作区自动整理" });
    expect(await workspace.getAttribute("aria-checked")).toBe("true");
    await page.screenshot({ path: `${RESULTS}/settings.png` });

    // The download source reaches the next lookups.
    await page.locator(".box.list > .row").last().getByRole("button", { name: "检查更新" }).click();
    await expect.poll(() => page.locator(".topbar strong").textContent()).toBe("更新管理");
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("检查完成");
    const latest = (await view.calls()).filter((c) => c.cmd === "latest").map((c) => c.args);
    expect(latest.length).toBeGreaterThan(0);
    expect(latest.every((args) => args.mirror === false)).toBe(true);
    expect(await count(view, "check_update")).toBe(1);
    await view.close();
  });

  it("starts a page check only when coming from another page and no check runs", async () => {
    const view = await harness.open({ answers: answers({ check_update: { hold: true } }), storage: { auto: "false" } });
    const { page } = view;
    const nav = (name) => page.locator("aside").getByRole("button", { name }).click();
    await nav("更新管理");
    await expect.poll(() => page.locator('[data-app="self"] small').textContent()).toBe("v0.1.15 · 正在检查更新");
    expect(await page.locator(".content").getByRole("button", { name: "检查更新" }).isDisabled()).toBe(true);
    await nav("应用中心");
    await nav("更新管理");
    expect(await count(view, "check_update")).toBe(1);
    await page.evaluate(() => window.__stub.release("check_update", null, { ok: { enabled: true } }));
    await expect.poll(() => page.locator('[data-app="self"] small').textContent()).toBe("v0.1.15 · 已是最新版本");
    await settled(page);
    await nav("应用中心");
    await nav("更新管理");
    await expect.poll(() => count(view, "check_update")).toBe(2);
    await view.close();
  });

  it("switches the workspace organisation from the settings", async () => {
    const view = await harness.open({
      answers: answers({ workspace_info: { hold: true }, set_workspace_enabled: { error: "工作区设置无法保存。" } }),
      storage: { auto: "false" },
    });
    const { page } = view;
    await page.locator("aside").getByRole("button", { name: "设置" }).click();
    await page.locator(".advanced summary").click();
    const block = page.locator(".advanced");
    expect(await block.locator("svg.spin").count()).toBe(1);
    await page.evaluate(() => window.__stub.release("workspace_info", null, { ok: { path: "/w", enabled: false } }));
    const toggle = page.getByRole("switch", { name: "工作区自动整理" });
    await toggle.click();
    await expect.poll(() => block.getByRole("alert").textContent().catch(() => null)).toBe("工作区设置无法保存。");
    expect(await toggle.getAttribute("aria-checked")).toBe("false");
    await page.evaluate(() => window.__stub.setAnswer("set_workspace_enabled", { ok: null }));
    await toggle.click();
    await expect.poll(() => toggle.getAttribute("class")).toBe("toggle checked");
    expect(await block.getByRole("alert").count()).toBe(0);
    expect((await view.calls()).filter((c) => c.cmd === "set_workspace_enabled").map((c) => c.args)).toEqual([
      { enabled: true },
      { enabled: true },
    ]);
    await view.close();

    // A failed workspace_info shows its error instead of the spinner.
    const failed = await harness.open({ answers: answers({ workspace_info: { error: "无法读取工作区设置。" } }), storage: { auto: "false" } });
    await failed.page.locator("aside").getByRole("button", { name: "设置" }).click();
    await failed.page.locator(".advanced summary").click();
    expect(await failed.page.locator(".advanced").getByRole("alert").textContent()).toBe("无法读取工作区设置。");
    expect(await failed.page.locator(".advanced svg.spin").count()).toBe(0);
    expect(await failed.page.getByRole("switch", { name: "工作区自动整理" }).count()).toBe(0);
    await failed.close();
  });

  it("shows the three steps of the help dialog", async () => {
    const view = await harness.open({ answers: answers(), storage: { auto: "false" } });
    const { page } = view;
    await page.getByRole("button", { name: "新手指南" }).click();
    const dialog = page.locator("dialog[open]");
    expect(await dialog.locator("h2").textContent()).toBe("新手指南");
    expect(await dialog.locator(".guide > div").evaluateAll((steps) => steps.map((s) => [s.querySelector("b").textContent, s.querySelector("strong").textContent]))).toEqual([
      ["1", "选择应用"],
      ["2", "配置应用"],
      ["3", "开始使用"],
    ]);
    await dialog.getByRole("button", { name: "查看官方文档" }).click();
    expect((await view.calls()).filter((c) => c.cmd === "website").map((c) => c.args)).toEqual([{ id: "help" }]);
    await dialog.getByRole("button", { name: "知道了" }).click();
    expect(await page.locator("dialog").count()).toBe(0);
    await view.close();
  });
});
