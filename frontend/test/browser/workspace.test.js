// The workspace controls on a page of their own, with the stub program.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { CHROMIUM, FRONTEND, browserAvailable } from "./harness.js";
import { startServer } from "./server.js";
import { installStub } from "./stub.js";

describe.skipIf(!browserAvailable)("the workspace controls", () => {
  let out;
  let server;
  let browser;
  const pages = [];

  beforeAll(async () => {
    out = mkdtempSync(join(tmpdir(), "razozuz-workspace-"));
    const { build } = await import("vite");
    await build({
      configFile: join(FRONTEND, "vite.config.js"),
      root: fileURLToPath(new URL("./workspace-page/", import.meta.url)),
      logLevel: "warn",
      build: { outDir: out, emptyOutDir: true },
    });
    server = await startServer(out);
    browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox"] });
  });

  afterAll(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
    if (out) rmSync(out, { recursive: true, force: true });
  });

  async function open(answers) {
    const page = await browser.newPage({ viewport: { width: 800, height: 600 }, reducedMotion: "reduce" });
    pages.push(page);
    await page.addInitScript(installStub, { answers });
    await page.goto(`${server.url}/index.html`);
    await page.locator("details.advanced").waitFor({ state: "attached" });
    return page;
  }
  const sent = (page) =>
    page.evaluate(() => window.__stub.calls.filter((c) => c.cmd === "set_workspace_enabled").map((c) => c.args));
  const toggle = (page) => page.getByRole("switch", { name: "工作区自动整理" });

  it("shows a spinner until the answer, then switches the organisation both ways", async () => {
    const page = await open({ workspace_info: { hold: true }, set_workspace_enabled: { ok: null } });
    expect(await page.locator("details.advanced > summary").textContent()).toBe("高级设置 ");
    const scrolled = () => page.evaluate(() => document.getElementById("scroller").scrollTop);
    expect(await scrolled()).toBe(0);
    // Opening brings the block into view (opened from the page, so no test tool scrolls).
    await page.evaluate(() => {
      document.querySelector("details.advanced").open = true;
    });
    await expect.poll(scrolled).toBeGreaterThan(0);
    expect(await page.locator("details.advanced h3").textContent()).toBe("工作区自动整理");
    expect(await page.locator("details.advanced .spin").count()).toBe(1);
    expect(await toggle(page).count()).toBe(0);
    await page.evaluate(() => window.__stub.release("workspace_info", null, { ok: { path: "/home/u/Razozuz", enabled: true } }));
    await expect.poll(() => toggle(page).getAttribute("aria-checked")).toBe("true");
    expect(await toggle(page).getAttribute("class")).toBe("toggle checked");
    expect(await page.locator("details.advanced .spin").count()).toBe(0);
    await toggle(page).click();
    await expect.poll(() => toggle(page).getAttribute("aria-checked")).toBe("false");
    expect(await toggle(page).getAttribute("class")).toBe("toggle");
    await toggle(page).click();
    await expect.poll(() => toggle(page).getAttribute("aria-checked")).toBe("true");
    expect(await sent(page)).toEqual([{ enabled: false }, { enabled: true }]);
  });

  it("keeps the switch as it was when switching fails", async () => {
    const page = await open({
      workspace_info: { ok: { path: "/home/u/Razozuz", enabled: false } },
      set_workspace_enabled: { hold: true },
    });
    await page.locator("details.advanced > summary").click();
    await expect.poll(() => toggle(page).getAttribute("aria-checked")).toBe("false");
    await toggle(page).click();
    await expect.poll(() => toggle(page).isDisabled()).toBe(true);
    await page.evaluate(() => window.__stub.release("set_workspace_enabled", null, { error: "操作被中断，请重新检测。" }));
    await expect.poll(() => page.getByRole("alert").textContent()).toBe("操作被中断，请重新检测。");
    expect(await toggle(page).getAttribute("aria-checked")).toBe("false");
    expect(await toggle(page).isDisabled()).toBe(false);
    expect(await sent(page)).toEqual([{ enabled: true }]);
  });

  it("replaces the spinner by the error when the workspace cannot be read", async () => {
    const page = await open({ workspace_info: { error: "工作区设置无法读取。" } });
    await page.locator("details.advanced > summary").click();
    await expect.poll(() => page.getByRole("alert").textContent()).toBe("工作区设置无法读取。");
    expect(await page.locator("details.advanced .spin").count()).toBe(0);
    expect(await toggle(page).count()).toBe(0);
  });
});
