// The account dialog and the login form in Chromium against the stub.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { RESULTS, baseAnswers, browserAvailable, startHarness } from "./harness.js";

describe.skipIf(!browserAvailable)("the account dialog", () => {
  let harness;
  beforeAll(async () => {
    harness = await startHarness();
  });
  afterAll(async () => {
    if (harness) await harness.stop();
  });

  async function open(overrides) {
    const view = await harness.open({
      answers: baseAnswers({ check_update: { ok: { enabled: false } }, ...overrides }),
      storage: { lastCheck: String(Date.now()) },
    });
    await view.page.waitForFunction(() => window.__stub.calls.some((c) => c.cmd === "sync_analytics"));
    return view;
  }

  const logins = async (view) => (await view.calls()).filter((c) => c.cmd === "login").map((c) => c.args);
  const states = async (view) => (await view.calls()).filter((c) => c.cmd === "sync_analytics").map((c) => c.args.state);

  it("sends no login for a number the pattern refuses", async () => {
    const view = await open({ login: { ok: { id: 1, name: "x" } } });
    const { page } = view;
    await page.locator(".profile").click();
    const dialog = page.locator("dialog[open]");
    expect(await dialog.locator("h2").textContent()).toBe("登录 Razozuz");
    const phone = dialog.getByLabel("手机号");
    expect(await phone.evaluate((el) => [el.type, el.inputMode, el.autocomplete, el.pattern, el.required])).toEqual([
      "tel",
      "numeric",
      "tel",
      "1[0-9]{10}",
      true,
    ]);
    await dialog.getByLabel("密码").fill("pw");
    for (const number of ["2123456789a", "1234567890", "23800000000", " 13800000000 ", "138000000001"]) {
      await phone.fill(number);
      await dialog.getByRole("button", { name: "登录 Razozuz" }).click();
      await dialog.getByLabel("密码").press("Enter");
    }
    // An empty password is refused as well.
    await phone.fill("13800000000");
    await dialog.getByLabel("密码").fill("");
    await dialog.getByRole("button", { name: "登录 Razozuz" }).click();
    expect(await logins(view)).toEqual([]);
    expect(await page.locator("dialog[open]").count()).toBe(1);
    await view.close();
  });

  it("says what to change in the first refused field and puts the cursor there", async () => {
    const view = await open({ login: { ok: { id: 1, name: "x" } } });
    const { page } = view;
    await page.locator(".profile").click();
    const dialog = page.locator("dialog[open]");
    for (const [phone, password, message, field] of [
      ["", "", "请输入手机号码。", "phone"],
      ["23800000000", "", "手机号码应以 1 开头，请检查后重新输入。", "phone"],
      [" 13800000000", "pw", "请输入 11 位手机号码，不含空格。", "phone"],
      ["13800000000", "", "请输入 Razozuz 登录密码。", "password"],
    ]) {
      await dialog.getByLabel("手机号").fill(phone);
      await dialog.getByLabel("密码").fill(password);
      await dialog.getByRole("button", { name: "登录 Razozuz" }).click();
      await expect.poll(() => dialog.locator("[role=alert]").textContent().catch(() => null)).toBe(message);
      expect(await page.evaluate(() => document.activeElement.name)).toBe(field);
    }
    expect(await logins(view)).toEqual([]);
    await view.close();
  });

  it("signs in, out and in again, reporting each state once", async () => {
    const view = await open({ login: { ok: { id: 7, name: "阿明" } }, logout: { ok: true } });
    const { page } = view;
    const signIn = async (password) => {
      await page.locator(".profile").click();
      const dialog = page.locator("dialog[open]");
      await dialog.getByLabel("手机号").fill("13800000000");
      await dialog.getByLabel("密码").fill(password);
      await dialog.getByRole("button", { name: "登录 Razozuz" }).click();
      await expect.poll(() => page.locator(".toast span").textContent().catch(() => null)).toBe("登录成功");
      expect(await page.locator("dialog").count()).toBe(0);
    };
    await signIn("pw1");
    expect(await page.locator(".profile").textContent()).toBe("阿明");
    await page.locator(".profile").click();
    const dialog = page.locator("dialog[open]");
    expect(await dialog.locator("h2").textContent()).toBe("我的账号");
    expect(await dialog.locator(".callout").textContent()).toBe(
      "阿明退出后将清除本机登录会话。已配置的工具仍可使用，若要停用密钥，请在官网控制台撤销。",
    );
    await page.screenshot({ path: `${RESULTS}/account.png` });
    await dialog.getByRole("button", { name: "退出登录" }).click();
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("已退出登录");
    expect(await page.locator(".profile").textContent()).toBe("登录 Razozuz");
    await signIn("pw2");
    expect(await logins(view)).toEqual([
      { phone: "13800000000", password: "pw1" },
      { phone: "13800000000", password: "pw2" },
    ]);
    await expect.poll(() => states(view)).toEqual(["guest", "logged-in", "guest", "logged-in"]);
    await view.close();
  });

  it("stays open while a sign-in is pending, then closes on its answer", async () => {
    const view = await open({ login: { hold: true } });
    const { page } = view;
    const toast = () => page.locator(".toast span").textContent().catch(() => null);
    const signIn = async () => {
      await page.locator(".profile").click();
      const dialog = page.getByRole("dialog", { name: "登录 Razozuz" });
      await dialog.getByLabel("手机号").fill("13800000000");
      await dialog.getByLabel("密码").fill("pw");
      await dialog.getByRole("button", { name: "登录 Razozuz" }).click();
      await expect.poll(() => page.evaluate(() => window.__stub.heldCount("login"))).toBe(1);
      // Neither Escape, the backdrop nor the close button ends the dialog meanwhile.
      for (const act of [() => page.keyboard.press("Escape"), () => page.mouse.click(20, 20)]) {
        await act();
        expect(await page.locator("dialog[open]").count()).toBe(1);
      }
      expect(await dialog.getByRole("button", { name: "关闭" }).isDisabled()).toBe(true);
      return dialog;
    };

    // A refused attempt unlocks the dialog again.
    let dialog = await signIn();
    await page.screenshot({ path: `${RESULTS}/account-signing-in.png` });
    await page.evaluate(() => window.__stub.release("login", null, { error: "请输入正确的手机号和密码。" }));
    await expect.poll(() => dialog.getByRole("alert").textContent().catch(() => null)).toBe("请输入正确的手机号和密码。");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator("dialog").count()).toBe(0);
    expect(await page.locator(".toast").count()).toBe(0);

    dialog = await signIn();
    await page.evaluate(() => window.__stub.release("login", null, { ok: { id: 7, name: "阿明" } }));
    await expect.poll(toast).toBe("登录成功");
    expect(await page.locator("dialog").count()).toBe(0);
    expect(await page.locator(".profile").textContent()).toBe("阿明");
    await view.close();
  });

  it("keeps a failed attempt in the form with the password emptied", async () => {
    const view = await open({ login: { error: "请输入正确的手机号和密码。" } });
    const { page } = view;
    await page.locator(".profile").click();
    const dialog = page.locator("dialog[open]");
    await dialog.getByLabel("手机号").fill("13800000000");
    await dialog.getByLabel("密码").fill("wrong");
    await dialog.getByRole("button", { name: "登录 Razozuz" }).click();
    await expect.poll(() => dialog.getByRole("alert").textContent().catch(() => null)).toBe("请输入正确的手机号和密码。");
    expect(await dialog.getByLabel("密码").inputValue()).toBe("");
    expect(await dialog.getByLabel("手机号").inputValue()).toBe("13800000000");
    // A value that is not a text is the general failure.
    await page.evaluate(() => window.__stub.setAnswer("login", { error: { code: 1 } }));
    await dialog.getByLabel("密码").fill("again");
    await dialog.getByRole("button", { name: "登录 Razozuz" }).click();
    await expect.poll(() => dialog.getByRole("alert").textContent()).toBe("操作失败，请稍后重试。");
    await dialog.getByRole("button", { name: "注册或找回密码" }).click();
    expect((await view.calls()).filter((c) => c.cmd === "website").map((c) => c.args)).toEqual([{ id: "console" }]);
    await view.close();
  });

  it("signs the page out even when the service did not end the sign-in", async () => {
    const view = await open({ session: { ok: { id: 7, name: "阿明" } }, logout: { ok: false } });
    const { page } = view;
    await expect.poll(() => page.locator(".profile").textContent()).toBe("阿明");
    await page.locator(".profile").click();
    await page.locator("dialog[open]").getByRole("button", { name: "退出登录" }).click();
    await expect.poll(() => page.locator(".toast span").textContent()).toBe("已清除本机登录会话，未能在服务端注销。");
    expect(await page.locator(".profile").textContent()).toBe("登录 Razozuz");
    await expect.poll(() => states(view)).toEqual(["logged-in", "guest"]);
    await view.close();
  });

  it("keeps a failed sign-out in the dialog", async () => {
    const view = await open({ session: { ok: { id: 7, name: "阿明" } }, logout: { error: "无法访问系统凭据库。" } });
    const { page } = view;
    await expect.poll(() => page.locator(".profile").textContent()).toBe("阿明");
    await page.locator(".profile").click();
    const dialog = page.locator("dialog[open]");
    await dialog.getByRole("button", { name: "退出登录" }).click();
    await expect.poll(() => dialog.getByRole("alert").textContent().catch(() => null)).toBe("无法访问系统凭据库。");
    expect(await page.locator(".profile").textContent()).toBe("阿明");
    await dialog.getByRole("button", { name: "官网控制台" }).click();
    expect((await view.calls()).filter((c) => c.cmd === "website").map((c) => c.args)).toEqual([{ id: "console" }]);
    await view.close();
  });
});
