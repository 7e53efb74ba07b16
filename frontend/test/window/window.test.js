// The real window: the program started by WebKitWebDriver with its
// automation flag, showing the apps page with the program's own catalog and
// detect answers. Runs only where the program is built, WebKitWebDriver is
// installed and a display is available (CTest runs under xvfb-run).

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { FRONTEND, openWindow, throwawayUser, until, windowAvailable } from "./support.js";

describe.skipIf(!windowAvailable)("the program's window", () => {
  let win;
  let home;
  const call = (method, path, body) => win.call(method, path, body);
  const run = (script) => win.run(script);

  beforeAll(async () => {
    // Never the user's own folders: the program gets a home of its own.
    home = mkdtempSync(join(tmpdir(), "razozuz-window-"));
    win = await openWindow(throwawayUser(home).env);
  }, 60000);

  afterAll(async () => {
    if (win) await win.close();
    // The web process may still be writing its caches for a moment after the window closed.
    if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  it("shows every application card with its detected state", async () => {
    await call("POST", "/url", { url: "app://localhost/index.html" });
    expect(await call("GET", "/title")).toBe("Razozuz");
    const cards = await until(async () => {
      const states = await run(
        "return [...document.querySelectorAll('article.card')].map(c => [c.dataset.app, c.querySelector('.state').textContent])",
      );
      return states.length > 0 && states.every(([, state]) => state !== "检测中") ? states : undefined;
    }, "detection of every card");
    const catalog = await run("return [...document.querySelectorAll('article.card')].length");
    expect(catalog).toBe(cards.length);
    for (const [, state] of cards) expect(state).toMatch(/^(未安装|检测失败|v\d.*)$/);
    expect(cards.map(([id]) => id)).toEqual(expect.arrayContaining(["codex-app", "claude", "codex", "workbuddy"]));
    const inShell = await run("return '__RAZOZUZ__' in window");
    expect(inShell).toBe(true);
    const png = await call("GET", "/screenshot");
    mkdirSync(join(FRONTEND, "test-results"), { recursive: true });
    writeFileSync(join(FRONTEND, "test-results", "window-1070x748.png"), Buffer.from(png, "base64"));
  }, 90000);
});
