// The details, restore, restart and launch dialogs in Chromium with the stub
// program, opened from their entry points on the apps page.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { RESULTS, baseAnswers, browserAvailable, startHarness } from "./harness.js";

const CODEX_TIP = "请新建 Codex 会话，旧会话可能仍使用原来的服务。";

describe.skipIf(!browserAvailable)("the details, restore, restart and launch dialogs", () => {
  let harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    if (harness) await harness.stop();
  });

  const dialog = (page) => page.locator("dialog[open]");
  const calls = async (view, cmd) => (await view.calls()).filter((c) => c.cmd === cmd).map((c) => c.args);
  const toast = (page) => page.locator(".toast span").textContent().catch(() => null);

  async function menu(page, app, name, item) {
    await page.getByRole("button", { name: `${name} 更多操作` }).click();
    await page.getByRole("menuitem", { name: item }).click();
    await dialog(page).waitFor();
  }

  it("shows what the detection found, and repairs PATH", async () => {
    const claude = {
      version: "2.0.14",
      source: "npm",
      canInstall: true,
      path: "/home/u/.local/bin/claude",
      npmVersion: "10.9.2",
      needsPath: true,
      warning: "命令目录不在 PATH 中",
      config: { site: "ent" },
    };
    const view = await harness.open({
      answers: baseAnswers({
        detect: { ...baseAnswers().detect, claude: { ok: claude } },
        fix_path: { error: "无法写入 ~/.profile。" },
      }),
    });
    const { page } = view;
    await menu(page, "claude", "Claude Code", "应用详情");
    expect(await dialog(page).locator("h2").textContent()).toBe("Claude Code");
    expect(await dialog(page).locator(".callout > div").allTextContents()).toEqual([
      "本机版本　v2.0.14",
      "路径　/home/u/.local/bin/claude",
      "安装来源　npm",
      "配置站点　按量版",
      "npm　10.9.2",
    ]);
    expect(await dialog(page).locator("p.warning").textContent()).toBe("命令目录不在 PATH 中");
    expect(await dialog(page).locator("footer button").allTextContents()).toEqual(["前往官网", "将命令目录加入 PATH"]);
    await dialog(page).getByRole("button", { name: "将命令目录加入 PATH" }).click();
    await expect.poll(() => dialog(page).getByRole("alert").textContent()).toBe("无法写入 ~/.profile。");
    await page.evaluate(() => window.__stub.setAnswer("fix_path", { ok: null }));
    await dialog(page).getByRole("button", { name: "将命令目录加入 PATH" }).click();
    await expect.poll(() => toast(page)).toBe("PATH 已更新，请重新打开终端。");
    expect(await page.locator("dialog").count()).toBe(0);
    expect(await calls(view, "fix_path")).toEqual([{ id: "claude" }, { id: "claude" }]);
    await view.close();
  });

  it.each([
    [
      "a desktop app this platform cannot install",
      "workbuddy",
      { version: null, source: "desktop", canInstall: false, warning: "当前平台暂不支持此安装包" },
      ["本机版本　未检测到", "安装来源　desktop"],
      "当前平台暂不支持此安装包",
    ],
    [
      "a failed detection",
      "codex",
      { version: null, source: "none", canInstall: false, error: "检测失败：无法运行 npm。" },
      ["本机版本　未检测到"],
      "检测失败：无法运行 npm。",
    ],
    [
      "a configuration that cannot be read",
      "codex",
      { version: "1.0.0", source: "brew", canInstall: false, configError: "配置文件无法读取，未覆盖原文件。" },
      ["本机版本　v1.0.0", "安装来源　brew"],
      "配置文件无法读取，未覆盖原文件。",
    ],
  ])("explains %s through 查看原因", async (_, id, result, lines, note) => {
    const view = await harness.open({ answers: baseAnswers({ detect: { ...baseAnswers().detect, [id]: { ok: result } } }) });
    const { page } = view;
    await page.locator(`article[data-app="${id}"]`).getByRole("button", { name: "查看原因" }).click();
    await dialog(page).waitFor();
    expect(await dialog(page).locator(".callout > div").allTextContents()).toEqual(lines);
    expect(await dialog(page).locator("p.warning").textContent()).toBe(note);
    expect(await dialog(page).locator("footer button").allTextContents()).toEqual(["前往官网", "关闭"]);
    await dialog(page).getByRole("button", { name: "前往官网" }).click();
    expect(await calls(view, "website")).toEqual([{ id }]);
    await dialog(page).getByRole("button", { name: "关闭" }).last().click();
    await expect.poll(() => page.locator("dialog").count()).toBe(0);
    expect(await page.locator(".toast").count()).toBe(0);
    await view.close();
  });

  it("restores Codex App, then offers to restart it with the Codex tip", async () => {
    const app = { version: "26.1.2", source: "desktop", canInstall: true, config: { site: "razozuz", canRestore: true } };
    const view = await harness.open({
      answers: baseAnswers({
        detect: { ...baseAnswers().detect, "codex-app": { ok: app } },
        restore: { hold: true },
        desktop_running: { ok: true },
        restart_desktop: { hold: true },
      }),
    });
    const { page } = view;
    await menu(page, "codex-app", "Codex App", "恢复上次配置");
    expect(await dialog(page).locator("h2").textContent()).toBe("恢复上次配置");
    expect(await dialog(page).locator("p").textContent()).toBe(
      "将 Codex CLI 和 Codex App（ChatGPT） 恢复到上一次配置前的状态。操作不会撤销已创建的 Key。",
    );
    await dialog(page).getByRole("button", { name: "确认恢复" }).click();
    await page.waitForFunction(() => window.__stub.heldCount("restore") === 1);
    expect(await dialog(page).getByRole("button", { name: "确认恢复" }).isDisabled()).toBe(true);
    await page.keyboard.press("Escape");
    expect(await page.locator("dialog[open]").count()).toBe(1);
    await page.evaluate(() => window.__stub.release("restore", null, { ok: null }));

    await dialog(page).locator("h2", { hasText: "重启 Codex App（ChatGPT）？" }).waitFor();
    expect(await calls(view, "restore")).toEqual([{ id: "codex-app" }]);
    expect(await calls(view, "desktop_running")).toEqual([{ id: "codex-app" }]);
    expect(await dialog(page).locator(".success").textContent()).toBe("已恢复上一次配置。");
    expect(await dialog(page).locator("p").nth(1).textContent()).toBe(
      "Codex App 正在运行。请先保存工作。点击「立即重启」后，Razozuz 会关闭并重新打开应用。如无法正常关闭，将强制退出，未保存的内容可能丢失。",
    );
    expect(await dialog(page).locator("strong").textContent()).toBe("如无法正常关闭，将强制退出，未保存的内容可能丢失。");
    expect(await dialog(page).locator(".callout").allTextContents()).toEqual([CODEX_TIP]);
    expect(await dialog(page).locator("footer button").allTextContents()).toEqual(["稍后", "立即重启"]);
    await page.screenshot({ path: `${RESULTS}/restart-running.png` });

    await dialog(page).getByRole("button", { name: "立即重启" }).click();
    await dialog(page).getByText("正在重启 Codex App。确认应用已退出后会自动重新打开。").waitFor();
    expect(await dialog(page).locator("footer button").allTextContents()).toEqual(["稍后", "正在重启…"]);
    expect(await dialog(page).locator("footer button:disabled").count()).toBe(2);
    await page.evaluate(() => window.__stub.release("restart_desktop", null, { ok: null }));
    await expect.poll(() => toast(page)).toBe(`Codex App 已重启。${CODEX_TIP}`);
    expect(await calls(view, "restart_desktop")).toEqual([{ id: "codex-app" }]);
    expect(await page.locator("dialog").count()).toBe(0);
    await view.close();
  });

  it("restarts with the running state undetermined, and keeps a failure in the dialog with the quit instructions on Windows", async () => {
    const app = { version: "26.1.2", source: "desktop", canInstall: true, config: { site: "razozuz", canRestore: true } };
    const view = await harness.open({
      platform: "Win32",
      answers: baseAnswers({
        detect: { ...baseAnswers().detect, "codex-app": { ok: app } },
        desktop_running: { error: "无法确认。" },
        restart_desktop: { error: "应用仍在运行。" },
      }),
    });
    const { page } = view;
    await menu(page, "codex-app", "Codex App", "恢复上次配置");
    await dialog(page).getByRole("button", { name: "确认恢复" }).click();
    await dialog(page).locator("h2", { hasText: "重启" }).waitFor();
    const hint =
      "如果应用仍在运行，请先保存工作。点击任务栏右下角的 ∧，右键点击 ChatGPT 图标，选择「退出」。只点窗口的 × 可能会让应用留在后台。";
    expect(await dialog(page).locator("p").nth(1).textContent()).toContain("如果 Codex App 正在运行，请先保存工作。");
    expect(await dialog(page).locator(".callout").allTextContents()).toEqual([CODEX_TIP, hint]);
    expect(await dialog(page).locator("footer button").allTextContents()).toEqual(["知道了", "立即重启"]);
    await dialog(page).getByRole("button", { name: "立即重启" }).click();
    await expect.poll(() => dialog(page).getByRole("alert").textContent()).toBe("应用仍在运行。");
    expect(await dialog(page).locator(".callout").allTextContents()).toEqual([CODEX_TIP, hint]);
    expect(await dialog(page).getByRole("button", { name: "立即重启" }).isDisabled()).toBe(false);
    await dialog(page).getByRole("button", { name: "知道了" }).click();
    await expect.poll(() => page.locator("dialog").count()).toBe(0);
    await view.close();
  });

  it("restores Claude Code with a toast only and shows no quit instructions on Linux", async () => {
    const claude = { version: "2.0.14", source: "npm", canInstall: true, config: { site: "razozuz", canRestore: true } };
    const view = await harness.open({
      platform: "Linux x86_64",
      answers: baseAnswers({ detect: { ...baseAnswers().detect, claude: { ok: claude } }, restore: { error: "没有可恢复的备份。" } }),
    });
    const { page } = view;
    await menu(page, "claude", "Claude Code", "恢复上次配置");
    expect(await dialog(page).locator("p").textContent()).toBe("将 Claude Code 恢复到上一次配置前的状态。操作不会撤销已创建的 Key。");
    await dialog(page).getByRole("button", { name: "确认恢复" }).click();
    await expect.poll(() => dialog(page).getByRole("alert").textContent()).toBe("没有可恢复的备份。");
    await page.evaluate(() => window.__stub.setAnswer("restore", { ok: null }));
    await dialog(page).getByRole("button", { name: "确认恢复" }).click();
    await expect.poll(() => toast(page)).toBe("已恢复上一次配置。");
    expect(await calls(view, "desktop_running")).toEqual([]);
    await view.close();
  });

  it("starts a tool in the workspace or in a picked folder", async () => {
    const claude = { version: "2.0.14", source: "npm", canInstall: true, config: { site: "razozuz" } };
    const view = await harness.open({
      answers: baseAnswers({
        detect: { ...baseAnswers().detect, claude: { ok: claude } },
        workspace_info: { ok: { path: "/home/u/Razozuz", enabled: true } },
        "plugin:dialog|open": { ok: null },
        launch: { ok: null },
      }),
    });
    const { page } = view;
    const openLaunch = async () => {
      await page.locator('article[data-app="claude"]').getByRole("button", { name: "打开" }).click();
      await dialog(page).waitFor();
    };
    await openLaunch();
    expect(await dialog(page).locator("h2").textContent()).toBe("打开 Claude Code");
    await dialog(page).getByText("/home/u/Razozuz").waitFor();
    expect(await dialog(page).locator(".workspace-location small").allTextContents()).toEqual([
      "/home/u/Razozuz",
      "AI 会按日期和任务整理文件，成品放在任务的 output 文件夹里。",
    ]);
    await page.screenshot({ path: `${RESULTS}/launch.png` });

    // A cancelled picker sends nothing and says nothing.
    await dialog(page).getByRole("button", { name: "选择其他文件夹" }).click();
    await expect.poll(() => calls(view, "plugin:dialog|open")).toHaveLength(1);
    expect((await calls(view, "plugin:dialog|open"))[0]).toEqual({
      options: { directory: true, multiple: false, title: "选择其他文件夹" },
    });
    await expect.poll(() => dialog(page).getByRole("button", { name: "选择其他文件夹" }).isDisabled()).toBe(false);
    expect(await calls(view, "launch")).toEqual([]);
    expect(await dialog(page).getByRole("alert").count()).toBe(0);

    await page.evaluate(() => window.__stub.setAnswer("plugin:dialog|open", { ok: "/home/u/项目" }));
    await dialog(page).getByRole("button", { name: "选择其他文件夹" }).click();
    await expect.poll(() => toast(page)).toBe("已在系统终端启动 Claude Code");
    expect(await page.locator("dialog").count()).toBe(0);

    await openLaunch();
    await dialog(page).getByRole("button", { name: "查看文件" }).click();
    await expect.poll(() => calls(view, "open_workspace")).toEqual([{}]);
    await page.evaluate(() => window.__stub.setAnswer("launch", { error: "该目录无法访问。" }));
    await dialog(page).getByRole("button", { name: "直接开始使用" }).click();
    await expect.poll(() => dialog(page).getByRole("alert").textContent()).toBe("该目录无法访问。");
    expect(await calls(view, "launch")).toEqual([
      { id: "claude", directory: "/home/u/项目", workspace: false },
      { id: "claude", directory: null, workspace: true },
    ]);
    await view.close();
  });

  it("keeps choosing a folder possible when the workspace cannot be read", async () => {
    const codex = { version: "1.0.0", source: "npm", canInstall: true, config: { site: "razozuz" } };
    const view = await harness.open({
      answers: baseAnswers({
        detect: { ...baseAnswers().detect, codex: { ok: codex } },
        workspace_info: { hold: true },
        "plugin:dialog|open": { ok: "/srv/work" },
        launch: { error: "无法打开终端，请确认已安装终端程序。" },
      }),
    });
    const { page } = view;
    await page.locator('article[data-app="codex"]').getByRole("button", { name: "打开" }).click();
    await dialog(page).waitFor();
    // Pending: the workspace buttons wait for the answer.
    expect(await dialog(page).getByRole("button", { name: "直接开始使用" }).isDisabled()).toBe(true);
    expect(await dialog(page).getByRole("button", { name: "查看文件" }).isDisabled()).toBe(true);
    await page.evaluate(() => window.__stub.release("workspace_info", null, { error: "操作被中断，请重新检测。" }));
    await expect.poll(() => dialog(page).getByRole("alert").textContent()).toBe("操作被中断，请重新检测。");
    expect(await dialog(page).getByRole("button", { name: "直接开始使用" }).isDisabled()).toBe(true);
    expect(await dialog(page).getByRole("button", { name: "查看文件" }).isDisabled()).toBe(true);
    await dialog(page).getByRole("button", { name: "选择其他文件夹" }).click();
    await expect.poll(() => calls(view, "launch")).toEqual([{ id: "codex", directory: "/srv/work", workspace: false }]);
    await expect.poll(() => dialog(page).getByRole("alert").textContent()).toBe("无法打开终端，请确认已安装终端程序。");
    await view.close();
  });
});
