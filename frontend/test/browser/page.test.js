import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { BUILTIN_APPS } from "../../src/rules/apps.js";
import { RESULTS, baseAnswers, browserAvailable, startHarness } from "./harness.js";

const catalog = JSON.parse(readFileSync(new URL("../fixtures/catalog.json", import.meta.url), "utf8"));

// A set of detection answers covering the card states.
const mixed = {
  "codex-app": { ok: { version: "26.1.2", source: "desktop", canInstall: true, config: { site: "razozuz", canRestore: true } } },
  claude: { ok: { version: "2.0.14", source: "npm", canInstall: true, warning: "<img src=x onerror=alert(1)> 命令目录不在 PATH 中", config: { site: "other" } } },
  codex: { error: { code: 500 } },
  workbuddy: { ok: { version: "1.4.0", source: "desktop", canInstall: true, config: { site: "other" } } },
  node: { ok: { version: "20.11.1", source: "native", npmVersion: "10.2.4", canInstall: true, path: "C:\\Program Files\\nodejs\\node.exe", warning: "<b>npm</b> 版本较旧" } },
};

describe.skipIf(!browserAvailable)("the page in Chromium", () => {
  let harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    if (harness) await harness.stop();
  });

  const card = (page, id) => page.locator(`article[data-app="${id}"]`);
  async function menuItem(page, id, label) {
    await card(page, id).getByRole("button", { name: /更多操作$/ }).click();
    return card(page, id).getByRole("menuitem", { name: label });
  }

  async function cardTexts(page) {
    return page.$$eval("article.card", (cards) =>
      cards.map((card) => ({
        app: card.dataset.app,
        state: card.querySelector(".state").textContent,
        title: card.querySelector(".state").getAttribute("title"),
        site: card.querySelector(".site") ? card.querySelector(".site").textContent : null,
        button: card.querySelector(".actions > button:last-child").textContent,
        disabled: card.querySelector(".actions > button:last-child").disabled,
      })),
    );
  }

  it("starts up in order and detects every app of the catalog", async () => {
    const extra = { ...catalog[1], id: "gemini", name: "Gemini CLI", icon: "gemini", package: "@google/gemini-cli", bin: "gemini" };
    const withExtra = [...catalog, extra];
    const view = await harness.open({
      answers: baseAnswers({
        catalog: { ok: withExtra },
        detect: { ...baseAnswers().detect, gemini: { ok: { version: "0.9.0", source: "npm", canInstall: true } } },
      }),
      // The tools were checked a moment ago: the start-up check asks for the program's update only.
      storage: { lastCheck: String(Date.now()) },
    });
    await view.page.getByText("Gemini CLI").waitFor();
    await view.page.waitForFunction(() => window.__stub.calls.some((c) => c.cmd === "sync_analytics"));
    const names = await view.names();
    expect(names).toEqual([
      "plugin:app|version",
      "listen:preset-links",
      "catalog",
      "startup_presets",
      ...withExtra.map((app) => `detect:${app.id}`),
      "session",
      "check_update",
      "sync_analytics",
    ]);
    const calls = await view.calls();
    expect(calls.find((c) => c.cmd === "catalog").args).toEqual({ refresh: false });
    expect(calls.find((c) => c.cmd === "sync_analytics").args).toEqual({ state: "guest" });
    // The unknown icon key gets the generic terminal icon.
    expect(await view.page.locator('article[data-app="gemini"] .tool-icon svg').count()).toBe(1);
    expect(await view.violations()).toEqual([]);
    expect(view.problems).toEqual([]);
    await view.close();
  });

  it("shows cards, states and filter chips for a set of detection answers", async () => {
    // Claude Code points at an address once entered here: the page counts it as the custom site.
    const claude = { ok: { ...mixed.claude.ok, config: { site: "other", customBaseUrl: "https://mine.example/v1" } } };
    const view = await harness.open({
      answers: baseAnswers({ detect: { ...mixed, claude } }),
      storage: {
        versions: JSON.stringify({ claude: "2.1.0", "codex-app": "27.0.0", node: "22.12.0", codex: "1.0.0" }),
        "customUrl:claude": "https://mine.example/v1",
        lastCheck: String(Date.now()),
      },
    });
    const { page } = view;
    await page.waitForFunction(() => !document.querySelector(".state:not(.ok)") || document.querySelectorAll(".state").length === 4);
    await page.locator('article[data-app="codex"] .state', { hasText: "检测失败" }).waitFor();
    expect(await cardTexts(page)).toEqual([
      { app: "codex-app", state: "v26.1.2", title: null, site: "Razozuz", button: "打开", disabled: false },
      { app: "claude", state: "v2.0.14", title: mixed.claude.ok.warning, site: "自定义 URL", button: "打开", disabled: false },
      { app: "codex", state: "检测失败", title: "操作失败，请稍后重试。", site: null, button: "查看原因", disabled: false },
      { app: "workbuddy", state: "v1.4.0", title: null, site: "其他服务", button: "一键配置", disabled: false },
    ]);
    // Untrusted texts stay text.
    expect(await page.locator("article img:not(.tool-icon img)").count()).toBe(0);
    const warning = page.locator('article[data-app="claude"] button.link.warning');
    expect(await warning.getAttribute("aria-label")).toBe("环境提示");
    // Only an app updatable here gets the card's update link; desktop apps too when canInstall.
    expect(await page.locator('article[data-app="claude"] .actions > button.link:not(.warning)').textContent()).toBe("更新");
    expect(await page.locator('article[data-app="claude"] .actions > button.link:not(.warning)').getAttribute("title")).toBe("新版本 v2.1.0");
    // The badge counts claude, codex-app and node.
    expect(await page.locator("nav .count").textContent()).toBe("3");

    const chips = () => page.$$eval(".filters button", (buttons) => buttons.map((b) => [b.textContent, b.classList.contains("selected")]));
    expect(await chips()).toEqual([["全部应用", true], ["命令行", false], ["桌面应用", false], ["已安装3", false]]);
    const visible = () => page.$$eval("article.card", (cards) => cards.map((c) => c.dataset.app));
    await page.getByRole("button", { name: "命令行" }).click();
    await expect.poll(visible).toEqual(["claude", "codex"]);
    await page.getByRole("button", { name: "桌面应用" }).click();
    await expect.poll(visible).toEqual(["codex-app", "workbuddy"]);
    await page.getByRole("button", { name: /^已安装/ }).click();
    await expect.poll(visible).toEqual(["codex-app", "claude", "workbuddy"]);
    expect((await chips())[3]).toEqual(["已安装3", true]);

    // Menus: the desktop app without configuration has no direct open.
    const items = () => page.locator(".popup button").allTextContents();
    await page.getByRole("button", { name: "WorkBuddy 更多操作" }).click();
    await expect.poll(items).toEqual(["重新配置", "应用详情", "访问官网"]);
    expect(await page.locator('article[data-app="workbuddy"]').getAttribute("class")).toBe("card on");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator(".popup").count()).toBe(0);
    await page.getByRole("button", { name: "Claude Code 更多操作" }).click();
    await expect.poll(items).toEqual(["直接打开", "重新配置", "应用详情", "访问官网"]);
    await page.locator(".hero h1").click();
    await expect.poll(() => page.locator(".popup").count()).toBe(0);

    // Desktop apps open at once; a failure is a toast of its text.
    await page.evaluate(() => window.__stub.setAnswer("launch", { error: "应用启动失败。" }));
    await page.getByRole("button", { name: "全部应用" }).click();
    await page.locator('article[data-app="codex-app"]').getByRole("button", { name: "打开" }).click();
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("应用启动失败。");
    const launch = (await view.calls()).find((c) => c.cmd === "launch");
    expect(launch.args).toEqual({ id: "codex-app", directory: null, workspace: false });

    // The configure entry point opens the app's configure dialog.
    await page.locator('article[data-app="workbuddy"]').getByRole("button", { name: "一键配置" }).click();
    await expect.poll(() => page.locator("dialog[open] h2").textContent()).toBe("WorkBuddy 配置");
    // The toast of the failed start is still up: it shows inside the dialog.
    await page.locator("dialog[open]").getByRole("button", { name: "关闭", exact: true }).click();
    await expect.poll(() => page.locator("dialog").count()).toBe(0);

    await page.getByRole("button", { name: "开发环境" }).click();
    await page.locator(".box .line").first().waitFor();
    const lines = await page.$$eval(".box .line", (rows) => rows.map((r) => [r.children[0].textContent, r.children[1].textContent]));
    expect(lines).toEqual([["Node.js 版本", "v20.11.1"], ["npm 版本", "v10.2.4"], ["安装路径", "C:\\Program Files\\nodejs\\node.exe"]]);
    expect(await page.locator(".box .callout").textContent()).toBe("<b>npm</b> 版本较旧");
    expect(await page.locator(".box .callout b").count()).toBe(0);
    expect(await page.locator('.box[data-app="node"] .end.actions button').allTextContents()).toEqual(["更新", "环境详情", ""]);
    expect(await page.$$eval("article.card", (cards) => cards.map((c) => c.dataset.app))).toEqual(["claude", "codex"]);
    expect(await page.locator(".topbar strong").textContent()).toBe("开发环境");
    expect(await view.violations()).toEqual([]);
    await view.close();
  });

  it("shows 检测中 before answers and 检查环境 until Node.js is known", async () => {
    const answers = baseAnswers();
    answers.detect = { ...answers.detect, node: { hold: true }, "codex-app": { hold: true } };
    const view = await harness.open({ answers });
    const { page } = view;
    await page.locator('article[data-app="claude"] .actions > button', { hasText: "检查环境" }).waitFor();
    const cards = await cardTexts(page);
    expect(cards.map((c) => [c.app, c.state, c.button, c.disabled])).toEqual([
      ["codex-app", "检测中", "检测中", true],
      ["claude", "未安装", "检查环境", true],
      ["codex", "未安装", "检查环境", true],
      ["workbuddy", "未安装", "官方下载", false],
    ]);
    expect(await page.getByRole("button", { name: "重新检测本机环境" }).isDisabled()).toBe(true);
    await page.evaluate(() => window.__stub.release("detect", "node", { ok: { version: "20.11.1", npmVersion: "10.2.4", canInstall: true } }));
    await page.locator('article[data-app="claude"] .actions > button', { hasText: "安装" }).waitFor();
    await page.evaluate(() => window.__stub.release("detect", "codex-app", { ok: { version: null, source: "desktop", canInstall: false } }));
    await page.locator('article[data-app="codex-app"] .actions > button', { hasText: "查看原因" }).waitFor();
    await expect.poll(() => page.getByRole("button", { name: "重新检测本机环境" }).isDisabled()).toBe(false);

    // The empty state of the installed filter.
    await page.getByRole("button", { name: /^已安装/ }).click();
    await page.getByText("还没有安装应用").waitFor();
    // The empty state keeps its own spacing inside its box.
    expect(await page.$eval(".empty", (el) => getComputedStyle(el).paddingTop)).toBe("52px");
    await page.getByRole("button", { name: "浏览全部应用" }).click();
    await expect.poll(() => page.locator("article.card").count()).toBe(4);
    expect(await page.locator(".filters .selected").textContent()).toBe("全部应用");
    await view.close();
  });

  it("shows every card as 检测中 with a disabled button before any answer", async () => {
    const view = await harness.open({ answers: baseAnswers({ detect: { hold: true } }) });
    const { page } = view;
    await page.waitForFunction(() => window.__stub.heldCount("detect") === 5);
    const cards = await cardTexts(page);
    expect(cards.map((c) => [c.app, c.state, c.button, c.disabled])).toEqual(
      ["codex-app", "claude", "codex", "workbuddy"].map((id) => [id, "检测中", "检测中", true]),
    );
    expect(await page.locator('article .actions > button:last-child svg.spin').count()).toBe(4);
    const redetect = page.getByRole("button", { name: "重新检测本机环境" });
    expect(await redetect.isDisabled()).toBe(true);
    expect(await page.locator(".topbar svg.spin").count()).toBe(1);
    await view.close();
  });

  it("offers updates only where the program can install them", async () => {
    const view = await harness.open({
      answers: baseAnswers({
        detect: {
          ...baseAnswers().detect,
          claude: { ok: { version: "2.0.14", source: "npm", canInstall: true, config: { site: "razozuz" } } },
          codex: { ok: { version: "0.40.0", source: "brew", canInstall: false, config: { site: "ent" } } },
          node: { ok: { version: "20.11.1", source: "manager", npmVersion: "10.2.4", canInstall: false } },
        },
      }),
      storage: { versions: JSON.stringify({ claude: "2.1.0", codex: "0.41.0", node: "22.12.0" }), auto: "false" },
    });
    const { page } = view;
    await page.locator('article[data-app="codex"] .state', { hasText: "v0.40.0" }).waitFor();
    const updateLink = (id) => page.locator(`article[data-app="${id}"] .actions > button.link:not(.warning)`);
    expect(await updateLink("claude").getAttribute("title")).toBe("新版本 v2.1.0");
    expect(await updateLink("codex").count()).toBe(0);
    expect(await page.locator('article[data-app="codex"] .site').textContent()).toBe("按量版");
    // Every newer version counts, wherever it has to be installed.
    expect(await page.locator("nav .count").textContent()).toBe("3");
    await page.getByRole("button", { name: "开发环境" }).click();
    await page.locator(".box .line").first().waitFor();
    expect(await page.locator('.box[data-app="node"] .end.actions button').allTextContents()).toEqual([
      "原渠道更新",
      "环境详情",
      "",
    ]);
    await view.close();
  });

  it("re-detects on focus only when more than 12 seconds have passed", async () => {
    const start = Date.UTC(2026, 11, 31, 2, 0, 0);
    const view = await harness.open({ answers: baseAnswers(), fixedTime: start });
    const { page } = view;
    const detects = async () => (await view.names()).filter((n) => n.startsWith("detect:")).length;
    const focus = async () => {
      await page.evaluate(() => window.dispatchEvent(new Event("focus")));
      // Let the answers settle before the next step.
      await page.waitForFunction(() => !document.querySelector('button[aria-label="重新检测本机环境"]').disabled);
    };
    await expect.poll(detects).toBe(5);
    await page.waitForFunction(() => !document.querySelector('button[aria-label="重新检测本机环境"]').disabled);

    await focus();
    expect(await detects()).toBe(10);
    expect(await page.evaluate(() => localStorage.getItem("lastFocus"))).toBe(String(start));
    await page.clock.setFixedTime(start + 10_000);
    await focus();
    expect(await detects()).toBe(10);
    await page.clock.setFixedTime(start + 12_000);
    await focus();
    expect(await detects()).toBe(10);
    await page.clock.setFixedTime(start + 12_001);
    await focus();
    expect(await detects()).toBe(15);
    expect((await view.names()).slice(-5)).toEqual(BUILTIN_APPS.map((a) => `detect:${a.id}`));

    // A stored time later than now counts as 0.
    await page.evaluate((t) => localStorage.setItem("lastFocus", String(t)), start + 3_600_000);
    await page.clock.setFixedTime(start + 20_000);
    await focus();
    expect(await detects()).toBe(20);

    // While a detection runs, focus does nothing and lastFocus stays.
    await page.evaluate(() => window.__stub.setAnswer("detect", { hold: true }));
    await page.getByRole("button", { name: "重新检测本机环境" }).click();
    await page.clock.setFixedTime(start + 60_000);
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    expect(await detects()).toBe(25);
    expect(await page.evaluate(() => localStorage.getItem("lastFocus"))).toBe(String(start + 20_000));
    // With reduced motion requested the busy icon stands still.
    expect(await page.$eval(".topbar .spin", (icon) => getComputedStyle(icon).animationName)).toBe("none");
    await view.close();
  });

  it("runs outside the desktop program with the built-in list and no commands", async () => {
    const view = await harness.open({});
    const { page } = view;
    await page.locator('article[data-app="codex-app"] .state', { hasText: "未安装" }).waitFor();
    const cards = await cardTexts(page);
    expect(cards.map((c) => [c.app, c.state, c.button])).toEqual([
      ["codex-app", "未安装", "官方下载"],
      ["claude", "未安装", "安装"],
      ["codex", "未安装", "安装"],
      ["workbuddy", "未安装", "官方下载"],
    ]);
    expect(await page.locator(".profile").textContent()).toBe("登录 Razozuz");
    await page.getByRole("button", { name: "Codex CLI 更多操作" }).click();
    await page.getByRole("menuitem", { name: "浏览器下载" }).click();
    await page.getByRole("button", { name: "官网控制台" }).click();
    expect(await page.evaluate(() => window.__opened)).toEqual([
      ["https://developers.openai.com/codex/cli/", "_blank", "noopener,noreferrer"],
      ["https://www.razozuz.com", "_blank", "noopener,noreferrer"],
    ]);
    await page.getByRole("button", { name: "重新检测本机环境" }).click();
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("已重新检测本机环境");
    await page.getByRole("button", { name: "关闭提示" }).click();
    await expect.poll(() => page.locator(".toast").count()).toBe(0);
    expect(await page.evaluate(() => "__RAZOZUZ__" in window)).toBe(false);
    expect(await view.violations()).toEqual([]);
    expect(view.problems).toEqual([]);
    await view.close();
  });

  it("gives a replacing toast its own full 4 seconds", async () => {
    const start = Date.UTC(2026, 11, 31, 3, 0, 0);
    const view = await harness.open({ fakeClock: start });
    const { page } = view;
    // A slow start-up may already have run past start + 1 s: pause a moment ahead instead.
    await page.clock.pauseAt(Math.max(start + 1000, (await page.evaluate(() => Date.now())) + 1000));
    const toast = () => page.locator(".toast span").textContent().catch(() => null);
    await page.getByRole("button", { name: "重新检测本机环境" }).click();
    await expect.poll(toast).toBe("已重新检测本机环境");
    await page.clock.runFor(3000);
    await page.getByRole("button", { name: "更新管理" }).click();
    await page.locator(".content").getByRole("button", { name: "检查更新" }).click();
    await expect.poll(toast).toBe("请使用桌面端检查更新");
    await page.clock.runFor(3500);
    expect(await toast()).toBe("请使用桌面端检查更新");
    await page.clock.runFor(600);
    await expect.poll(() => page.locator(".toast").count()).toBe(0);
    expect(await page.locator(".topbar strong").textContent()).toBe("更新管理");
    await view.close();
  });

  it("applies presets: an event before the start-up answer wins", async () => {
    const answers = baseAnswers({ startup_presets: { hold: true } });
    const view = await harness.open({ answers });
    const { page } = view;
    await page.waitForFunction(() => window.__stub.heldCount("startup_presets") === 1);
    await page.evaluate(() =>
      window.__stub.emit("preset-links", ["razozuz://preset?mode=ent&key=sk-one", "razozuz://preset?mode=bad"]),
    );
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("默认配置方式已设为按量站，已临时导入 API Key");
    await page.evaluate(() =>
      window.__stub.release("startup_presets", null, {
        ok: { clipboard: "razozuz://preset?mode=razozuz", clipboardId: "c1", links: ["razozuz://preset?mode=custom"] },
      }),
    );
    await expect.poll(() => page.evaluate(() => localStorage.getItem("lastClipboardPreset"))).toBe("c1");
    expect(await page.evaluate(() => localStorage.getItem("configurationMode"))).toBe("ent");
    expect(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("presetUrl:")))).toEqual([]);
    await view.close();
  });

  it("applies a start-up preset and reports an expired sign-in", async () => {
    const view = await harness.open({
      answers: baseAnswers({
        startup_presets: {
          ok: { clipboard: null, clipboardId: null, links: ["razozuz://preset?mode=custom&baseUrl=https%3A%2F%2FAPI.Example.com%2Fv1%2F"] },
        },
        session: { hold: true },
      }),
    });
    const { page } = view;
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("默认配置方式已设为自定义 URL");
    const storage = await page.evaluate(() => ({ ...localStorage }));
    expect(storage).toMatchObject({
      configurationMode: "custom",
      "presetUrl:claude": "https://api.example.com/v1",
      "presetUrl:codex": "https://api.example.com/v1",
      "presetUrl:workbuddy": "https://api.example.com/v1",
    });
    expect((await view.names()).includes("sync_analytics")).toBe(false);
    await page.waitForFunction(() => window.__stub.heldCount("session") === 1);
    await page.evaluate(() => window.__stub.release("session", null, { error: "登录已失效，请重新登录。" }));
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("登录已失效，请重新登录。");
    await page.waitForFunction(() => window.__stub.calls.some((c) => c.cmd === "sync_analytics"));
    expect((await view.calls()).filter((c) => c.cmd === "sync_analytics").map((c) => c.args)).toEqual([{ state: "guest" }]);
    await view.close();
  });

  it("shows the signed-in user and reports the state once", async () => {
    const view = await harness.open({ answers: baseAnswers({ session: { ok: { id: 7, name: "<b>张三</b>" } } }) });
    const { page } = view;
    await expect.poll(() => page.locator(".profile").textContent()).toBe("<b>张三</b>");
    await page.waitForFunction(() => window.__stub.calls.some((c) => c.cmd === "sync_analytics"));
    expect((await view.calls()).filter((c) => c.cmd === "sync_analytics").map((c) => c.args)).toEqual([{ state: "logged-in" }]);
    // A failed catalog request is silent: the built-in list, no toast.
    expect(await page.locator(".toast").count()).toBe(0);
    expect(await page.locator("article.card").count()).toBe(4);
    await view.close();
  });

  it("does not report a sign-in state when the session check fails otherwise", async () => {
    const view = await harness.open({ answers: baseAnswers({ session: { error: "无法连接 Razozuz 服务，请检查网络后重试。" } }) });
    const { page } = view;
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("无法连接 Razozuz 服务，请检查网络后重试。");
    expect((await view.names()).includes("sync_analytics")).toBe(false);
    await view.close();
  });

  it("keeps working when local storage throws", async () => {
    const view = await harness.open({
      answers: baseAnswers({ startup_presets: { ok: { clipboard: "razozuz://preset?mode=ent", clipboardId: "c9", links: [] } } }),
      brokenStorage: true,
    });
    const { page } = view;
    await expect.poll(() => page.locator(".toast span").textContent().catch(() => null)).toBe("默认配置方式已设为按量站");
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.getByRole("button", { name: "命令行" }).click();
    await expect.poll(() => page.locator("article.card").count()).toBe(2);
    expect(view.problems).toEqual([]);
    await view.close();
  });

  it("moves the window by its drag regions only", async () => {
    const view = await harness.open({ answers: baseAnswers() });
    const { page } = view;
    await page.locator('article[data-app="claude"] .state', { hasText: "未安装" }).waitFor();
    const windowCalls = async () => (await view.names()).filter((n) => n.startsWith("plugin:window|"));
    await page.locator(".topbar strong").click({ force: true });
    await page.locator(".brand > span:last-child").click({ force: true });
    await page.getByRole("button", { name: "重新检测本机环境" }).click();
    await page.locator(".hero").click();
    expect(await windowCalls()).toEqual(["plugin:window|start_dragging", "plugin:window|start_dragging"]);
    await page.locator(".topbar").dblclick({ position: { x: 400, y: 20 } });
    expect((await windowCalls()).slice(2)).toEqual(["plugin:window|start_dragging", "plugin:window|internal_toggle_maximize"]);
    expect(await page.$$eval("[data-drag-region]", (els) => els.map((e) => e.className))).toEqual(["brand", "topbar"]);
    await view.close();
  });

  it("leaves room for the window buttons on macOS only", async () => {
    const mac = await harness.open({ answers: baseAnswers(), platform: "MacIntel" });
    expect(await mac.page.locator(".shell").getAttribute("class")).toBe("shell mac");
    expect(await mac.page.$eval("aside", (el) => getComputedStyle(el).paddingTop)).toBe("38px");
    await mac.close();
    const windows = await harness.open({ answers: baseAnswers(), platform: "Win32" });
    expect(await windows.page.locator(".shell").getAttribute("class")).toBe("shell");
    expect(await windows.page.$eval("aside", (el) => getComputedStyle(el).paddingTop)).toBe("0px");
    await windows.close();
  });

  // Every way into a dialog or a page, each opening its own view; none of them
  // answers with a notice instead.
  it.each([
    ["the sidebar's help", (page) => page.locator("aside").getByRole("button", { name: "使用帮助" }), "新手指南"],
    ["the banner's guide", (page) => page.locator(".content").getByRole("button", { name: "新手指南" }), "新手指南"],
    ["the profile button", (page) => page.locator("button.profile"), "登录 Razozuz"],
    ["a missing CLI's install", (page) => card(page, "codex").getByRole("button", { name: "安装" }), "安装 Codex CLI"],
    ["a newer version's update", (page) => card(page, "claude").getByRole("button", { name: "更新", exact: true }), "更新 Claude Code"],
    ["an installed CLI's open", (page) => card(page, "claude").getByRole("button", { name: "打开", exact: true }), "打开 Claude Code"],
    ["an unconfigured app's configure", (page) => card(page, "workbuddy").getByRole("button", { name: "一键配置" }), "WorkBuddy 配置"],
    ["a blocked install's reason", (page) => card(page, "codex-app").getByRole("button", { name: "查看原因" }), "Codex App（ChatGPT）"],
    ["the menu's reconfigure", (page) => menuItem(page, "claude", "重新配置"), "Claude Code 配置"],
    ["the menu's details", (page) => menuItem(page, "claude", "应用详情"), "Claude Code"],
    ["the menu's restore", (page) => menuItem(page, "claude", "恢复上次配置"), "恢复上次配置"],
  ])("opens the view of %s", async (_, entry, heading) => {
    const view = await harness.open({
      answers: baseAnswers({
        detect: {
          ...baseAnswers().detect,
          "codex-app": { ok: { version: null, source: "desktop", canInstall: false, warning: "当前平台暂不支持此安装包" } },
          claude: { ok: { version: "2.0.14", source: "npm", canInstall: true, config: { site: "razozuz", canRestore: true } } },
          workbuddy: { ok: { version: "1.4.0", source: "desktop", canInstall: true, config: {} } },
          node: { ok: { version: "22.12.0", source: "native", npmVersion: "10.9.2", canInstall: true } },
        },
      }),
      storage: { versions: JSON.stringify({ claude: "2.1.0" }), lastCheck: String(Date.now()) },
    });
    const { page } = view;
    await page.locator('article[data-app="claude"] .state', { hasText: "v2.0.14" }).waitFor();
    await (await entry(page)).click();
    await page.locator("dialog[open] h2").waitFor();
    expect(await page.locator("dialog[open] h2").textContent()).toBe(heading);
    expect(await page.locator(".toast").count()).toBe(0);
    await view.close();
  });

  it.each([
    ["开发环境", "开发环境"],
    ["更新管理", "更新管理"],
    ["设置", "设置"],
  ])("shows the page behind the sidebar's %s", async (label, title) => {
    const view = await harness.open({ answers: baseAnswers(), storage: { lastCheck: String(Date.now()) } });
    const { page } = view;
    await page.locator("aside").getByRole("button", { name: label }).click();
    await expect.poll(() => page.locator(".topbar strong").textContent()).toBe(title);
    expect(await page.locator(".content h1").count()).toBe(1);
    expect(await page.locator(".toast").count()).toBe(0);
    await view.close();
  });

  it("enforces the policy: an inline script does not run", async () => {
    const view = await harness.open({ answers: baseAnswers() });
    const ran = await view.page.evaluate(async () => {
      const script = document.createElement("script");
      script.textContent = "window.__inline = true";
      document.body.appendChild(script);
      await new Promise((resolve) => setTimeout(resolve, 0));
      return Boolean(window.__inline);
    });
    expect(ran).toBe(false);
    expect((await view.violations()).some((v) => v.startsWith("script-src"))).toBe(true);
    await view.close();
  });

  it("becomes an icon rail with one card column in a narrow viewport", async () => {
    const view = await harness.open({ answers: baseAnswers(), viewport: { width: 660, height: 600 } });
    const { page } = view;
    await page.locator('article[data-app="claude"] .state', { hasText: "未安装" }).waitFor();
    const layout = await page.evaluate(() => ({
      aside: document.querySelector("aside").getBoundingClientRect().width,
      logo: document.querySelector(".brand .tool-icon").getBoundingClientRect().width,
      hidden: [".brand > span:last-child", "nav button > span", ".profile > span:not(.avatar)"].map(
        (selector) => getComputedStyle(document.querySelector(selector)).display,
      ),
      columns: new Set([...document.querySelectorAll("article.card")].map((c) => c.getBoundingClientRect().left)).size,
    }));
    expect(layout).toEqual({ aside: 70, logo: 33, hidden: ["none", "none", "none"], columns: 1 });
    await page.screenshot({ path: `${RESULTS}/apps-660x600.png` });
    await view.close();
  });

  for (const [width, height] of [
    [880, 620],
    [1070, 748],
  ]) {
    it(`lays out at ${width}x${height}`, async () => {
      const view = await harness.open({
        answers: baseAnswers({ detect: mixed }),
        viewport: { width, height },
        storage: { versions: JSON.stringify({ claude: "2.1.0" }), lastCheck: String(Date.now()) },
      });
      const { page } = view;
      await page.locator('article[data-app="codex"] .state', { hasText: "检测失败" }).waitFor();
      await page.evaluate(() => document.fonts.ready);
      const metrics = await page.evaluate(() => {
        const box = (selector) => document.querySelector(selector).getBoundingClientRect();
        const cards = [...document.querySelectorAll("article.card")].map((c) => c.getBoundingClientRect());
        return {
          scrollWidth: document.documentElement.scrollWidth,
          bodyScroll: document.scrollingElement.scrollTop,
          aside: Math.round(box("aside").width),
          topbar: Math.round(box(".topbar").height),
          hero: Math.round(box(".hero").height),
          columns: new Set(cards.map((c) => Math.round(c.left))).size,
          cardWidths: new Set(cards.map((c) => Math.round(c.width))).size,
          overflowing: [...document.querySelectorAll(".card, .card *")].filter((el) => {
            const card = el.closest(".card").getBoundingClientRect();
            const r = el.getBoundingClientRect();
            return r.right > card.right + 0.5 && !el.closest(".popup");
          }).length,
          brandLabel: getComputedStyle(document.querySelector(".brand > span:last-child")).display,
          // A card's status (version, site, warning) stays on one line.
          wrappedStatus: [...document.querySelectorAll(".card .status")].filter((status) => {
            const boxes = [...status.children].map((el) => el.getBoundingClientRect());
            const firstBottom = Math.min(...boxes.map((b) => b.bottom));
            return boxes.some((b) => b.top >= firstBottom - 1);
          }).length,
        };
      });
      expect(metrics.scrollWidth).toBe(width);
      expect(metrics.columns).toBe(2);
      expect(metrics.cardWidths).toBe(1);
      expect(metrics.overflowing).toBe(0);
      expect(metrics.brandLabel).not.toBe("none");
      expect(metrics.wrappedStatus).toBe(0);
      if (width === 880) {
        expect(metrics).toMatchObject({ aside: 181, topbar: 53, hero: 125 });
      } else {
        expect(metrics).toMatchObject({ aside: 203, topbar: 62 });
        expect(metrics.hero).toBe(Math.round(Math.min(188, Math.max(142, height * 0.21))));
      }
      await page.screenshot({ path: `${RESULTS}/apps-${width}x${height}.png` });
      await page.getByRole("button", { name: "Claude Code 更多操作" }).click();
      await page.locator(".popup").waitFor();
      await page.screenshot({ path: `${RESULTS}/apps-menu-${width}x${height}.png` });
      await page.getByRole("button", { name: "开发环境" }).click();
      await page.locator(".box .line").first().waitFor();
      await page.screenshot({ path: `${RESULTS}/env-${width}x${height}.png` });
      expect(await view.violations()).toEqual([]);
      await view.close();
    });
  }
});
