import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { CHROMIUM, FRONTEND, browserAvailable } from "./harness.js";
import { startServer } from "./server.js";

describe.skipIf(!browserAvailable)("the shared dialog frame", () => {
  let out;
  let server;
  let browser;
  let page;

  beforeAll(async () => {
    out = mkdtempSync(join(tmpdir(), "razozuz-modal-"));
    const { build } = await import("vite");
    await build({
      configFile: join(FRONTEND, "vite.config.js"),
      root: fileURLToPath(new URL("./modal-page/", import.meta.url)),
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

  async function fresh() {
    if (page) await page.close();
    page = await browser.newPage({ viewport: { width: 1070, height: 748 }, reducedMotion: "reduce" });
    await page.goto(`${server.url}/index.html`);
    await page.locator("dialog[open]").waitFor();
    return page;
  }

  it("opens modally, labelled by its heading, with the app's icon", async () => {
    const p = await fresh();
    const dialog = p.getByRole("dialog", { name: "安装 Claude Code" });
    expect(await dialog.isVisible()).toBe(true);
    expect(await p.evaluate(() => document.querySelector("dialog").matches(":modal"))).toBe(true);
    expect(await p.locator("dialog header .tool-icon.claude").count()).toBe(1);
    expect(await p.locator("[role=alert]").count()).toBe(0);
    await p.evaluate(() => window.__modal.setError("<i>有其他任务正在执行，请稍后再试。</i>"));
    expect(await p.getByRole("alert").textContent()).toBe("<i>有其他任务正在执行，请稍后再试。</i>");
  });

  it.each([
    ["Escape", (p) => p.keyboard.press("Escape")],
    ["a click on the backdrop", (p) => p.mouse.click(20, 20)],
    ["the close button", (p) => p.getByRole("button", { name: "关闭" }).click({ force: true })],
  ])("closes on %s unless locked", async (_name, act) => {
    const p = await fresh();
    const closeButton = p.getByRole("button", { name: "关闭" });
    await p.evaluate(() => window.__modal.setLocked(true));
    await expect.poll(() => closeButton.isDisabled()).toBe(true);
    await act(p);
    expect(await p.evaluate(() => window.__modal.closes)).toBe(0);
    expect(await p.locator("dialog[open]").count()).toBe(1);
    await p.evaluate(() => window.__modal.setLocked(false));
    await expect.poll(() => closeButton.isDisabled()).toBe(false);
    await act(p);
    await p.locator("#closed").waitFor();
    expect(await p.evaluate(() => window.__modal.closes)).toBe(1);
  });

  it("stays open under repeated Escape while locked", async () => {
    // The browser itself closes a dialog whose cancel was refused before.
    const p = await fresh();
    await p.evaluate(() => window.__modal.setLocked(true));
    await expect.poll(() => p.getByRole("button", { name: "关闭" }).isDisabled()).toBe(true);
    for (let i = 0; i < 3; i += 1) await p.keyboard.press("Escape");
    expect(await p.locator("dialog[open]").count()).toBe(1);
    expect(await p.evaluate(() => document.querySelector("dialog").matches(":modal"))).toBe(true);
    expect(await p.evaluate(() => window.__modal.closes)).toBe(0);
  });

  it("does not close on a click inside it", async () => {
    const p = await fresh();
    await p.getByText("正文").click();
    expect(await p.evaluate(() => window.__modal.closes)).toBe(0);
  });
});
