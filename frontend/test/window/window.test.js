// The real window: the program started by WebKitWebDriver with its
// automation flag, showing the apps page with the program's own catalog and
// detect answers. Runs only where the program is built, WebKitWebDriver is
// installed and a display is available (CTest runs under xvfb-run).

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

import { freePort, until } from "./support.js";

const FRONTEND = fileURLToPath(new URL("../../", import.meta.url));
const PROGRAM = process.env.RAZOZUZ_BINARY || join(FRONTEND, "../build/src/razozuz");
const DRIVER = process.env.RAZOZUZ_WEBDRIVER || "/usr/bin/WebKitWebDriver";
const available = existsSync(PROGRAM) && existsSync(DRIVER) && Boolean(process.env.DISPLAY);

describe.skipIf(!available)("the program's window", () => {
  let driver;
  let base;
  let session;
  let home;

  async function call(method, path, body) {
    const response = await fetch(`${base}${path}`, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  }

  const run = (script) => call("POST", `/session/${session}/execute/sync`, { script, args: [] });

  beforeAll(async () => {
    // Never the user's own folders: the program gets a home of its own.
    home = mkdtempSync(join(tmpdir(), "razozuz-window-"));
    const runtime = join(home, "run");
    mkdirSync(runtime, { mode: 0o700 });
    const port = await freePort();
    base = `http://127.0.0.1:${port}`;
    driver = spawn(DRIVER, [`--port=${port}`], {
      env: {
        ...process.env,
        HOME: home,
        XDG_CONFIG_HOME: join(home, ".config"),
        XDG_DATA_HOME: join(home, ".local/share"),
        XDG_CACHE_HOME: join(home, ".cache"),
        XDG_RUNTIME_DIR: runtime,
        NO_PROXY: "*",
        // The GL shader cache is written while the web process exits, racing the clean-up.
        MESA_SHADER_CACHE_DISABLE: "true",
      },
      stdio: "ignore",
    });
    await until(async () => ((await call("GET", "/status")).ready ? true : undefined), "WebKitWebDriver start");
    const created = await call("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          browserName: "Razozuz",
          "webkitgtk:browserOptions": { binary: PROGRAM, args: ["--automation"] },
        },
      },
    });
    session = created.sessionId;
  }, 60000);

  afterAll(async () => {
    if (session) await call("DELETE", `/session/${session}`).catch(() => {});
    if (driver && driver.exitCode === null) {
      const exited = new Promise((resolve) => driver.once("exit", resolve));
      driver.kill();
      await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    }
    // The web process may still be writing its caches for a moment after the window closed.
    if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  it("shows every application card with its detected state", async () => {
    await call("POST", `/session/${session}/url`, { url: "app://localhost/index.html" });
    expect(await call("GET", `/session/${session}/title`)).toBe("Razozuz");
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
    const png = await call("GET", `/session/${session}/screenshot`);
    mkdirSync(join(FRONTEND, "test-results"), { recursive: true });
    writeFileSync(join(FRONTEND, "test-results", "window-1070x748.png"), Buffer.from(png, "base64"));
  }, 90000);
});
