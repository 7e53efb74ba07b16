// Opens the built page in Debian's Chromium (never a downloaded browser),
// served with the program's policy, with or without a stub of the desktop
// program's script API.

import { existsSync, mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startServer } from "./server.js";
import { installStub } from "./stub.js";

export const FRONTEND = fileURLToPath(new URL("../../", import.meta.url));
export const DIST = `${FRONTEND}dist`;
export const RESULTS = `${FRONTEND}test-results`;
export const CHROMIUM = process.env.RAZOZUZ_CHROMIUM || "/usr/bin/chromium";
export const browserAvailable = existsSync(CHROMIUM);

// Builds dist when it is missing, so the tests also run on a fresh checkout.
async function ensureDist() {
  if (existsSync(`${DIST}/index.html`)) return;
  const { build } = await import("vite");
  await build({ root: FRONTEND, logLevel: "warn" });
}

export async function startHarness() {
  await ensureDist();
  mkdirSync(RESULTS, { recursive: true });
  const server = await startServer(DIST);
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--font-render-hinting=none"],
  });

  // options: answers (the stub's script; without it the page runs as outside
  // the desktop program), storage (local storage to start with), viewport,
  // platform (navigator.platform), brokenStorage (every local storage access
  // throws), fixedTime (Date.now stands still, timers run), fakeClock (the
  // page's timers are under the test's control).
  async function open(options = {}) {
    const context = await browser.newContext({
      viewport: options.viewport || { width: 1070, height: 748 },
      deviceScaleFactor: 1,
      locale: "zh-CN",
      // No transitions: screenshots and computed styles show the settled state.
      reducedMotion: "reduce",
    });
    // Nothing outside the local server is ever reached.
    await context.route(/^(?!http:\/\/127\.0\.0\.1)/, (route) => route.abort());
    const page = await context.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(`pageerror: ${error.message}`));
    await page.addInitScript((storage) => {
      window.__violations = [];
      window.__opened = [];
      document.addEventListener("securitypolicyviolation", (event) => {
        window.__violations.push(`${event.violatedDirective} ${event.blockedURI}`);
      });
      window.open = (url, target, features) => {
        window.__opened.push([String(url), target, features]);
        return null;
      };
      if (storage && !sessionStorage.getItem("__seeded")) {
        sessionStorage.setItem("__seeded", "1");
        for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, value);
      }
    }, options.storage || null);
    if (options.brokenStorage) {
      await page.addInitScript(() => {
        Object.defineProperty(window, "localStorage", {
          get() {
            throw new DOMException("blocked", "SecurityError");
          },
        });
      });
    }
    if (options.platform) {
      await page.addInitScript((platform) => {
        Object.defineProperty(Navigator.prototype, "platform", { get: () => platform });
      }, options.platform);
    }
    if (options.answers) await page.addInitScript(installStub, { answers: options.answers });
    if (options.fixedTime !== undefined) await page.clock.setFixedTime(options.fixedTime);
    if (options.fakeClock !== undefined) await page.clock.install({ time: options.fakeClock });
    await page.goto(`${server.url}/index.html`);
    await page.locator(".shell").waitFor();
    return {
      page,
      problems,
      calls: () => page.evaluate(() => window.__stub.calls),
      names: () =>
        page.evaluate(() =>
          window.__stub.calls.map((c) => (c.args && c.args.id ? `${c.cmd}:${c.args.id}` : c.cmd)),
        ),
      violations: () => page.evaluate(() => window.__violations),
      close: () => context.close(),
    };
  }

  return {
    open,
    stop: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// Answers for a start-up in which nothing is installed.
export function baseAnswers(overrides = {}) {
  return {
    "plugin:app|version": { ok: "0.1.15" },
    catalog: { error: "应用目录校验失败，保留上次可用的目录。" },
    session: { ok: null },
    startup_presets: { ok: { clipboard: null, clipboardId: null, links: [] } },
    detect: {
      "codex-app": { ok: { version: null, source: "desktop", canInstall: true } },
      claude: { ok: { version: null, source: "none", canInstall: true, config: {} } },
      codex: { ok: { version: null, source: "none", canInstall: true, config: {} } },
      workbuddy: { ok: { version: null, source: "desktop", canInstall: true } },
      node: { ok: { version: null, source: "none", canInstall: true } },
    },
    ...overrides,
  };
}
