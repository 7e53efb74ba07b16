// The configure dialog in Chromium against the stub of the desktop program.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { RESULTS, baseAnswers, browserAvailable, startHarness } from "./harness.js";

const installed = (config, extra = {}) => ({ ok: { version: "1.0.0", source: "npm", canInstall: true, config, ...extra } });

// Every configurable app installed, with the given configuration states.
function answers({ claude = {}, codex = {}, workbuddy = {}, ...overrides } = {}) {
  return baseAnswers({
    detect: {
      ...baseAnswers().detect,
      claude: installed(claude),
      codex: installed(codex),
      "codex-app": { ok: { version: null, source: "desktop", canInstall: true } },
      workbuddy: { ok: { version: "1.4.0", source: "desktop", canInstall: true, config: workbuddy } },
    },
    configure: { ok: { message: "配置已保存。" } },
    desktop_running: { ok: false },
    check_update: { ok: { enabled: false } },
    ...overrides,
  });
}

const NAMES = { claude: "Claude Code", codex: "Codex CLI", workbuddy: "WorkBuddy" };

describe.skipIf(!browserAvailable)("the configure dialog", () => {
  let harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    if (harness) await harness.stop();
  });

  async function open(options) {
    const view = await harness.open({
      ...options,
      storage: { lastCheck: String(Date.now()), ...(options.storage || {}) },
    });
    await view.page.locator('article[data-app="claude"] .state', { hasText: "v1.0.0" }).waitFor();
    return view;
  }

  async function openConfig(view, id) {
    const { page } = view;
    await page.getByRole("button", { name: `${NAMES[id]} 更多操作` }).click();
    await page.getByRole("menuitem", { name: /配置应用|重新配置/ }).click();
    const dialog = page.locator("dialog[open]");
    await dialog.waitFor();
    return dialog;
  }

  const configureCalls = async (view) => (await view.calls()).filter((c) => c.cmd === "configure").map((c) => c.args);

  it("in the mode ent sends the trimmed key without a base URL, and offers the key again this run", async () => {
    const view = await open({ answers: answers(), storage: { configurationMode: "ent" } });
    const { page } = view;
    let dialog = await openConfig(view, "claude");
    expect(await dialog.locator("h2").textContent()).toBe("Claude Code 配置");
    expect(await dialog.getByRole("tab", { name: "我有 API Key" }).getAttribute("aria-selected")).toBe("true");
    expect(await dialog.locator(".service-address small").textContent()).toBe("按量版 · ent.razozuz.com");
    const save = dialog.getByRole("button", { name: "一键配置" });
    expect(await save.isDisabled()).toBe(true);
    await dialog.getByLabel("API Key").fill(" sk-1 ");
    expect(await dialog.getByLabel("模型名称").getAttribute("placeholder")).toBe("选填，默认使用应用推荐模型");
    expect(await dialog.locator(".config-notes").textContent()).toBe(
      "重建 settings.json 的 env，保留 env 外的设置。API Key 将明文写入 ~/.claude/settings.json。Razozuz 仅在本次运行中复用 Key。保存时会加密备份上次配置，可在菜单中恢复。",
    );
    await save.click();
    await expect.poll(() => page.locator(".toast span").textContent().catch(() => null)).toBe("配置已保存。");
    const sent = await configureCalls(view);
    expect(sent).toEqual([{ id: "claude", site: "ent", key: "sk-1", model: null, confirmed: false }]);
    expect("baseUrl" in sent[0]).toBe(false);
    expect(await page.locator("dialog").count()).toBe(0);

    // The key is offered for every app on that site while the program runs.
    dialog = await openConfig(view, "codex");
    expect(await dialog.getByLabel("API Key").inputValue()).toBe("sk-1");
    await dialog.getByRole("button", { name: "更改" }).click();
    const group = dialog.getByRole("group", { name: "服务地址" });
    expect(await group.getByRole("button", { name: "按量版" }).getAttribute("aria-pressed")).toBe("true");
    await group.getByRole("button", { name: "Razozuz" }).click();
    expect(await group.count()).toBe(0);
    expect(await dialog.getByLabel("API Key").inputValue()).toBe("");
    expect(await dialog.locator(".service-address small").textContent()).toBe("Razozuz · api.razozuz.com");
    // The focus is back on the link that opened the group.
    expect(await page.evaluate(() => document.activeElement.textContent)).toBe("更改");
    // No model field for Codex on the Razozuz site.
    expect(await dialog.getByLabel("模型名称").count()).toBe(0);
    await view.close();
  });

  it("proposes and sends the GPT models of the Razozuz site for WorkBuddy", async () => {
    for (const [models, workbuddy, placeholder, model] of [
      [[], {}, "gpt-6.2-sol", "gpt-6.2-sol"],
      [["gpt-5", "gpt-6.2-sol"], {}, "gpt-6.2-sol", "gpt-6.2-sol"],
      [["m1", "gpt-5"], {}, "gpt-5", "gpt-5"],
      // Already configured for this site: its current model is kept.
      [["gpt-5"], { site: "razozuz", workbuddyModel: "gpt-4o" }, "gpt-4o", "gpt-4o"],
    ]) {
      const view = await open({
        answers: answers({ workbuddy, razozuz_gpt_models: { ok: models } }),
        storage: { configurationMode: "razozuz" },
      });
      const dialog = await openConfig(view, "workbuddy");
      const hint = dialog.locator(".model-field small");
      await expect.poll(() => hint.textContent()).toBe(
        models.length > 0
          ? `从 Razozuz 获取了 ${models.length} 个 GPT 候选模型，查询时不会发送 Key。实际可用性以服务端为准。`
          : "未获取到 GPT 候选，可使用默认模型或手动填写。",
      );
      expect(await dialog.getByLabel("模型名称").getAttribute("placeholder")).toBe(placeholder);
      // No model check on the Razozuz site.
      expect(await dialog.getByRole("button", { name: "检测模型" }).count()).toBe(0);
      await dialog.getByLabel("API Key").fill("sk-wb");
      await dialog.getByRole("button", { name: "一键配置" }).click();
      await expect.poll(() => configureCalls(view)).toEqual([
        { id: "workbuddy", site: "razozuz", key: "sk-wb", model, confirmed: false },
      ]);
      await view.close();
    }
  });

  it("drops a GPT list that arrives after the list went out of use, and a failed list says so", async () => {
    const view = await open({ answers: answers({ razozuz_gpt_models: { hold: true } }), storage: { configurationMode: "razozuz" } });
    const { page } = view;
    const dialog = await openConfig(view, "workbuddy");
    const hint = dialog.locator(".model-field small");
    expect(await hint.textContent()).toBe("正在获取 Razozuz GPT 模型…");
    expect(await dialog.getByRole("button", { name: "一键配置" }).isDisabled()).toBe(true);
    // Nobody is signed in: the account tab shows the sign-in form, the list is out of use.
    await dialog.getByRole("tab", { name: "Razozuz 账号" }).click();
    await dialog.getByText("登录后可自动为这款应用创建专用密钥。").waitFor();
    await page.evaluate(() => window.__stub.release("razozuz_gpt_models", null, { ok: ["gpt-late"] }));
    await page.evaluate(() => window.__stub.setAnswer("razozuz_gpt_models", { error: "无法连接 Razozuz 服务。" }));
    await dialog.getByRole("tab", { name: "我有 API Key" }).click();
    await expect.poll(() => hint.textContent()).toBe("暂时无法获取 GPT 列表，可使用默认模型或手动填写。");
    expect(await page.locator("datalist option").count()).toBe(0);
    // The key field has the focus when the tab changes.
    expect(await page.evaluate(() => document.activeElement.getAttribute("aria-label"))).toBe("API Key");
    await view.close();
  });

  it("drops a model check answered after the key was edited, and a rejected key blocks saving", async () => {
    const view = await open({ answers: answers({ check_models: { hold: true } }), storage: { configurationMode: "ent" } });
    const { page } = view;
    const dialog = await openConfig(view, "claude");
    const hint = dialog.locator(".model-field small");
    const checkButton = dialog.getByRole("button", { name: "检测模型" });
    expect(await checkButton.isDisabled()).toBe(true);
    await dialog.getByLabel("API Key").fill("sk-a");
    await checkButton.click();
    expect(await hint.textContent()).toBe("正在检测可用模型…");
    expect(await checkButton.isDisabled()).toBe(true);
    expect(await dialog.getByRole("button", { name: "一键配置" }).isDisabled()).toBe(true);
    await dialog.getByLabel("API Key").fill("sk-b");
    await page.evaluate(() =>
      window.__stub.release("check_models", null, { ok: { count: 1, claude: ["claude-x"], codex: [], codexCandidates: [], workbuddy: [] } }),
    );
    await expect.poll(() => hint.textContent()).toBe("点击「检测模型」会向当前服务发送 Key，仅查询模型列表。");
    // Surrounding spaces leave the key, and so the check, as they were.
    await page.evaluate(() => window.__stub.setAnswer("check_models", { error: "按量版拒绝了此 Key，请检查站点和密钥。" }));
    await checkButton.click();
    await expect.poll(() => hint.textContent()).toBe("按量版拒绝了此 Key，请检查站点和密钥。");
    expect(await hint.getAttribute("class")).toBe("config-warning");
    expect(await dialog.getByRole("button", { name: "一键配置" }).isDisabled()).toBe(true);
    await dialog.getByLabel("API Key").fill(" sk-b ");
    expect(await hint.getAttribute("class")).toBe("config-warning");
    await dialog.getByLabel("API Key").fill("sk-c");
    expect(await dialog.getByRole("button", { name: "一键配置" }).isDisabled()).toBe(false);
    const checks = (await view.calls()).filter((c) => c.cmd === "check_models").map((c) => c.args);
    expect(checks).toEqual([{ key: "sk-a" }, { key: "sk-b" }]);

    // A check answered in time proposes its model.
    await page.evaluate(() =>
      window.__stub.setAnswer("check_models", { ok: { count: 3, claude: ["m", "Claude-Opus"], codex: [], codexCandidates: [], workbuddy: [] } }),
    );
    await checkButton.click();
    await expect.poll(() => hint.textContent()).toBe("检测到 2 个接口匹配的模型。");
    expect(await dialog.getByLabel("模型名称").getAttribute("placeholder")).toBe("Claude-Opus");
    expect(await page.locator("dialog[open] datalist option").evaluateAll((o) => o.map((x) => x.value))).toEqual(["m", "Claude-Opus"]);
    await dialog.getByRole("button", { name: "一键配置" }).click();
    await expect.poll(() => configureCalls(view)).toEqual([
      { id: "claude", site: "ent", key: "sk-c", model: "Claude-Opus", confirmed: false },
    ]);
    await view.close();
  });

  it("keeps a key typed before the custom address, and looks one up for another address", async () => {
    const view = await open({ answers: answers({ check_models: { ok: { count: 2, claude: [], codex: ["gpt-5"], codexCandidates: ["m2"], workbuddy: [] } } }), storage: { configurationMode: "custom" } });
    const { page } = view;
    let dialog = await openConfig(view, "codex");
    expect(await dialog.locator(".fields").getAttribute("class")).toBe("fields custom-fields");
    const key = dialog.getByLabel("API Key");
    const address = dialog.getByLabel("Base URL");
    expect(await address.getAttribute("placeholder")).toBe("https://api.example.com/v1");
    expect(await dialog.getByRole("button", { name: "一键配置" }).isDisabled()).toBe(true);
    await key.fill("sk-typed-first");
    await address.pressSequentially("http://Mine.Example/v1/");
    expect(await key.inputValue()).toBe("sk-typed-first");
    await address.blur();
    expect(await dialog.locator("label:has(input[aria-label='Base URL']) small").textContent()).toBe("填写 Responses 的 Base URL，通常以 /v1 结尾。");
    expect(await dialog.getByRole("alert").textContent()).toBe("HTTP 连接不加密，API Key 和对话会以明文传输。建议使用 HTTPS。");
    // Without an existing configuration Codex gets the suggested model.
    await dialog.getByRole("button", { name: "检测模型" }).click();
    await expect.poll(() => dialog.locator(".model-field small").textContent()).toBe(
      "1 个模型标有 Responses，另有 1 个候选模型。自定义站点未标明这些候选是否支持 Responses，可在下方选择或手填。",
    );
    await dialog.getByRole("button", { name: "一键配置" }).click();
    await expect.poll(() => configureCalls(view)).toEqual([
      { id: "codex", site: "custom", baseUrl: "http://mine.example/v1", key: "sk-typed-first", model: "gpt-5", confirmed: false },
    ]);
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("配置已保存。请新建 Codex 会话，旧会话可能仍使用原来的服务。");
    expect(await page.evaluate(() => localStorage.getItem("customUrl:codex"))).toBe("http://mine.example/v1");

    // Next time the remembered address and its key come back; another address has no key.
    dialog = await openConfig(view, "codex");
    expect(await dialog.getByLabel("Base URL").inputValue()).toBe("http://mine.example/v1");
    expect(await dialog.getByLabel("API Key").inputValue()).toBe("sk-typed-first");
    await dialog.getByLabel("Base URL").fill("https://other.example/v1");
    expect(await dialog.getByLabel("API Key").inputValue()).toBe("");
    await dialog.getByLabel("Base URL").fill("HTTP://MINE.example/v1/");
    expect(await dialog.getByLabel("API Key").inputValue()).toBe("sk-typed-first");
    await dialog.getByLabel("Base URL").fill("https://user@x.example");
    expect(await dialog.locator("label:has(input[aria-label='Base URL']) small").textContent()).toBe(
      "请检查地址格式，不要包含账号、密码、查询参数或片段。",
    );
    expect(await dialog.getByRole("button", { name: "一键配置" }).isDisabled()).toBe(true);
    await view.close();
  });

  it("needs the tick box for a WorkBuddy conflict and confirms a Claude conflict by itself", async () => {
    const conflict = "models.json 中已有其他 Razozuz 模型。";
    const envConflict = "将清空并重建 env，移除其中的旧凭据、模型映射和其他变量。";
    const view = await open({
      answers: answers({ workbuddy: { site: "other", conflict }, claude: { site: "other", hasExisting: true, conflict: envConflict } }),
      storage: { configurationMode: "ent" },
    });
    const { page } = view;
    let dialog = await openConfig(view, "workbuddy");
    await dialog.getByLabel("API Key").fill("sk-w");
    const save = dialog.getByRole("button", { name: "一键配置" });
    expect(await save.isDisabled()).toBe(true);
    const tick = dialog.getByRole("checkbox", { name: `${conflict} 确认继续。` });
    await tick.check();
    expect(await save.isDisabled()).toBe(false);
    // Editing the key clears the tick (in an effect, so a moment after the edit).
    await dialog.getByLabel("API Key").fill("sk-w2");
    await expect.poll(() => tick.isChecked()).toBe(false);
    await tick.check();
    await save.click();
    await expect.poll(() => configureCalls(view)).toEqual([
      { id: "workbuddy", site: "ent", key: "sk-w2", model: "gpt-6.2-sol", confirmed: true },
    ]);
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("配置已保存。请在 WorkBuddy 的模型列表中选择 Razozuz 自定义模型。");

    dialog = await openConfig(view, "claude");
    expect(await dialog.locator(".config-notes .config-warning").textContent()).toBe(envConflict);
    expect(await dialog.getByLabel("模型名称").getAttribute("placeholder")).toBe("选填，留空不设置模型映射");
    await dialog.getByLabel("API Key").fill("sk-c");
    await dialog.getByLabel("模型名称").fill(" my-model ");
    await dialog.getByRole("button", { name: "一键配置" }).click();
    await expect.poll(async () => (await configureCalls(view)).length).toBe(2);
    expect((await configureCalls(view))[1]).toEqual({ id: "claude", site: "ent", key: "sk-c", model: "my-model", confirmed: true });
    await view.close();
  });

  it("signs in inside the account tab, configures by account, and signs out on an expired sign-in", async () => {
    const view = await open({
      answers: answers({
        login: { ok: { id: 7, name: "阿明" } },
        configure: { error: "登录已失效，请重新登录 Razozuz。" },
      }),
    });
    const { page } = view;
    const dialog = await openConfig(view, "codex");
    expect(await dialog.getByRole("tab", { name: "Razozuz 账号" }).getAttribute("aria-selected")).toBe("true");
    expect(await dialog.getByRole("button", { name: "一键配置" }).count()).toBe(0);
    // Without the custom-address fields the dialog is the narrow one.
    expect(await dialog.evaluate((d) => d.getBoundingClientRect().width)).toBe(440);
    // A number the pattern refuses says what to change, and nothing is sent.
    await dialog.getByLabel("手机号").fill("138 0000 0000");
    await dialog.getByLabel("密码").fill("pw");
    await dialog.getByRole("button", { name: "登录 Razozuz" }).click();
    await expect.poll(() => dialog.getByRole("alert").textContent().catch(() => null)).toBe("请输入 11 位手机号码，不含空格。");
    expect((await view.names()).includes("login")).toBe(false);
    await dialog.getByLabel("手机号").fill("13800000000");
    expect(await dialog.getByRole("alert").count()).toBe(0);
    await dialog.getByLabel("密码").fill("pw");
    await dialog.getByRole("button", { name: "登录 Razozuz" }).click();
    // The dialog stays open and now offers the account.
    await expect.poll(() => dialog.locator(".callout").textContent()).toBe("阿明 使用 Razozuz 账号为 Codex 配置密钥，无需手动创建。");
    expect(await page.locator(".profile").textContent()).toBe("阿明");
    await dialog.getByRole("button", { name: "一键配置" }).click();
    await expect.poll(() => dialog.getByRole("alert").textContent().catch(() => null)).toBe("登录已失效，请重新登录 Razozuz。");
    expect(await configureCalls(view)).toEqual([{ id: "codex", site: "razozuz", key: null, model: null, confirmed: false }]);
    await dialog.getByText("登录后可自动为这款应用创建专用密钥。").waitFor();
    expect(await page.locator(".profile").textContent()).toBe("登录 Razozuz");
    // Signing in again answers the expired sign-in: its alert goes.
    expect(await dialog.getByRole("alert").textContent()).toBe("登录已失效，请重新登录 Razozuz。");
    await dialog.getByLabel("手机号").fill("13800000000");
    await dialog.getByLabel("密码").fill("pw");
    await dialog.getByRole("button", { name: "登录 Razozuz" }).click();
    await expect.poll(() => dialog.locator(".callout").count()).toBe(1);
    expect(await dialog.getByRole("alert").count()).toBe(0);
    const states = (await view.calls()).filter((c) => c.cmd === "sync_analytics").map((c) => c.args.state);
    expect(states).toEqual(["guest", "logged-in", "guest", "logged-in"]);
    await view.close();
  });

  it("shows a configuration status error and blocks saving", async () => {
    const view = await open({
      answers: answers({ detect: { ...baseAnswers().detect, claude: { ok: { version: "1.0.0", source: "npm", canInstall: true, configError: "settings.json 不是有效的 JSON，未覆盖原文件。" } } } }),
      storage: { configurationMode: "ent" },
    });
    const { page } = view;
    await page.locator('article[data-app="claude"]').getByRole("button", { name: "Claude Code 更多操作" }).click();
    // The menu still opens the dialog, which shows the error and refuses to save.
    expect(await page.getByRole("menuitem", { name: /配置/ }).count()).toBe(1);
    await page.getByRole("menuitem", { name: /配置/ }).click();
    const dialog = page.locator("dialog[open]");
    await dialog.getByLabel("API Key").fill("sk-1");
    expect(await dialog.getByRole("alert").textContent()).toBe("settings.json 不是有效的 JSON，未覆盖原文件。");
    expect(await dialog.getByRole("button", { name: "一键配置" }).isDisabled()).toBe(true);
    await view.close();
  });

  it("applies a preset with a key only after the open configure dialog closed, then opens on the key tab with it", async () => {
    const view = await open({ answers: answers() });
    const { page } = view;
    let dialog = await openConfig(view, "claude");
    expect(await dialog.getByRole("tab", { name: "Razozuz 账号" }).getAttribute("aria-selected")).toBe("true");
    await page.evaluate(() => window.__stub.emit("preset-links", ["razozuz://preset?mode=ent&apiKey=sk-test"]));
    await page.waitForTimeout(100);
    expect(await page.locator(".toast").count()).toBe(0);
    expect(await page.evaluate(() => localStorage.getItem("configurationMode"))).toBe(null);
    await dialog.getByRole("button", { name: "关闭" }).click();
    await expect.poll(() => page.locator(".toast span").textContent().catch(() => null)).toBe("默认配置方式已设为按量站，已临时导入 API Key");
    dialog = await openConfig(view, "claude");
    expect(await dialog.getByRole("tab", { name: "我有 API Key" }).getAttribute("aria-selected")).toBe("true");
    expect(await dialog.getByLabel("API Key").inputValue()).toBe("sk-test");
    expect(await dialog.locator(".service-address small").textContent()).toBe("按量版 · ent.razozuz.com");
    // After "立即清除" in the settings no key field is filled in.
    await dialog.getByRole("button", { name: "取消" }).click();
    await page.getByRole("button", { name: "设置" }).click();
    await page.getByRole("button", { name: "立即清除" }).click();
    await page.getByRole("button", { name: "应用中心" }).click();
    dialog = await openConfig(view, "claude");
    expect(await dialog.getByLabel("API Key").inputValue()).toBe("");
    await view.close();
  });

  it("fits its fullest form into the smallest window without sideways scrolling", async () => {
    const conflict = "models.json 中已有同名模型，保存后会替换它。";
    const view = await open({
      answers: answers({ workbuddy: { site: "other", conflict }, check_models: { error: "按量版拒绝了此 Key，请检查站点和密钥。" } }),
      storage: { configurationMode: "custom" },
      viewport: { width: 880, height: 620 },
    });
    const { page } = view;
    const dialog = await openConfig(view, "workbuddy");
    await dialog.getByLabel("API Key").fill("sk-abc");
    await dialog.getByLabel("Base URL").fill("http://my.example/v1");
    await dialog.getByRole("button", { name: "检测模型" }).click();
    await expect.poll(() => dialog.locator(".model-field small").textContent()).toBe("按量版拒绝了此 Key，请检查站点和密钥。");
    await page.evaluate(() => document.fonts.ready);
    const box = await page.evaluate(() => {
      const element = document.querySelector("dialog[open]");
      const rect = element.getBoundingClientRect();
      const overflowing = [...element.querySelectorAll("*")].filter((el) => el.getBoundingClientRect().right > rect.right + 0.5).length;
      return { sideways: element.scrollWidth - element.clientWidth, overflowing, bottom: rect.bottom, height: innerHeight };
    });
    expect(box.sideways).toBe(0);
    expect(box.overflowing).toBe(0);
    expect(box.bottom).toBeLessThanOrEqual(box.height);
    await page.screenshot({ path: `${RESULTS}/configure-880x620.png` });
    await view.close();
  });

  it("locks the frame while saving and shows both tabs for the screenshots", async () => {
    const view = await open({ answers: answers({ configure: { hold: true }, session: { ok: { id: 1, name: "阿明" } } }), storage: { configurationMode: "custom" } });
    const { page } = view;
    const dialog = await openConfig(view, "claude");
    await dialog.getByLabel("API Key").fill("sk-shot");
    await dialog.getByLabel("Base URL").fill("https://api.example.com");
    await page.screenshot({ path: `${RESULTS}/configure-key.png` });
    await dialog.getByRole("button", { name: "一键配置" }).click();
    expect(await dialog.getByRole("button", { name: "关闭" }).isDisabled()).toBe(true);
    await page.keyboard.press("Escape");
    expect(await page.locator("dialog[open]").count()).toBe(1);
    for (const name of ["Razozuz 账号", "我有 API Key", "取消"]) {
      expect(await dialog.getByRole(name === "取消" ? "button" : "tab", { name }).isDisabled()).toBe(true);
    }
    await page.evaluate(() => window.__stub.release("configure", null, { error: "有其他任务正在执行，请稍后再试。" }));
    await expect.poll(() => dialog.getByRole("alert").last().textContent()).toBe("有其他任务正在执行，请稍后再试。");
    // Inputs are kept after a failure.
    expect(await dialog.getByLabel("API Key").inputValue()).toBe("sk-shot");
    await dialog.getByRole("tab", { name: "Razozuz 账号" }).click();
    await page.screenshot({ path: `${RESULTS}/configure-account.png` });
    expect(await dialog.locator(".callout").textContent()).toBe("阿明 使用 Razozuz 账号为 Claude Code 配置密钥，无需手动创建。");
    expect(await view.violations()).toEqual([]);
    expect(view.problems).toEqual([]);
    await view.close();
  });
});
