// What the real window says while it works, and whether it can be read: Node.js installed for
// Claude Code the Linux way (unpacked for this user, no system installer), a cancel while the
// registry holds the version lookup, a CLI install through a slow stand-in npm (no word of a
// system installer at any moment), a phone number the login form refuses, a toast raised over
// an open dialog, the configure dialog's widths and its fullest custom form, and the version
// arrows of the updates page. The program runs under WebKitWebDriver with a throwaway home and
// no Node.js of its own; one local HTTPS server stands in for the npm registries, the Node.js
// distribution and the account service. Screenshots of each view at the window's smallest and
// default sizes go to the build's test-artefacts folder.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { createServer as createHttpsServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";

import {
  PROGRAM,
  fakeNpm,
  makeCertificate,
  openWindow,
  throwawayUser,
  until,
  windowAvailable,
  writeProgram,
} from "./support.js";

const SIZES = [
  [880, 620],
  [1070, 748],
];
// Every host the steps below may ask; what the server does not know it answers with 404.
const HOSTS = [
  "registry.npmjs.org",
  "registry.npmmirror.com",
  "www.razozuz.com",
  "api.razozuz.com",
  "nodejs.org",
  "npmmirror.com",
  "cdn.npmmirror.com",
];
const NODE = "22.12.0";
const NODE_INDEX = JSON.stringify([
  { version: "v23.4.0", lts: false },
  { version: `v${NODE}`, lts: "Jod" },
]);
const LATEST_CLAUDE = "2.0.0";
const NPM_HINT = "npm 正在下载依赖并安装，完成后会验证命令版本。";
const RUNTIME_PENDING = "下载完成后会校验安装包，再解压到当前用户目录。";

// The Node.js release archive for Linux: its node answers "--version" and runs anything else with
// the system's Node.js; its npm is the stand-in npm.
function runtimeArchive(folder, npm) {
  const top = `node-v${NODE}-linux-x64`;
  writeProgram(join(folder, top, "bin/node"), `#!/bin/sh\nif [ "$1" = "--version" ]; then echo v${NODE}; exit 0; fi\nexec /usr/bin/node "$@"\n`);
  writeProgram(join(folder, top, "lib/node_modules/npm/bin/npm-cli.js"), npm);
  symlinkSync("../lib/node_modules/npm/bin/npm-cli.js", join(folder, top, "bin/npm"));
  const archive = join(folder, `${top}.tar.xz`);
  execFileSync("/usr/bin/tar", ["-cJf", archive, "-C", folder, top]);
  return readFileSync(archive);
}

describe.skipIf(!windowAvailable)("what the window says while it works", () => {
  let home;
  let user;
  let win;
  let server;
  const requests = [];
  // The registries hold every latest-version request unanswered while set.
  let stalled = false;
  const held = [];
  let latest = "1.2.3";
  let npmLog;
  let npmHold;
  let archive;
  // While set, the runtime archive's answers wait in `held` too.
  let archiveHeld = false;
  const card = (id) => `article[data-app="${id}"]`;
  const run = (script, ...args) => win.run(script, ...args);
  const click = (scope, label) => win.click(scope, label);
  const alertText = () => win.alertText();
  const closeDialog = async () => {
    await run("document.querySelector('dialog[open] header button').click()");
    await win.dialogsClosed();
  };
  // Types into an input the way a person does: the value, then an input event.
  const type = (selector, value) =>
    run(
      `const [selector, value] = arguments;
       const input = document.querySelector(selector);
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
       input.dispatchEvent(new Event("input", { bubbles: true }));`,
      selector,
      value,
    );
  // A screenshot of the view at each size; the window ends at its default size.
  async function shots(name) {
    for (const [width, height] of SIZES) {
      await win.resize(width, height);
      await win.screenshot(`${name}-${width}x${height}.png`);
    }
  }
  // Records, from now on, every text of an open dialog that names an installer and every hint
  // under its progress bar.
  const watchTexts = () =>
    run(`window.__texts = { installer: [], hints: new Set() };
      new MutationObserver(() => {
        const open = document.querySelector("dialog[open]");
        if (document.body.textContent.includes("打开系统安装程序") || (open && open.textContent.includes("安装程序"))) {
          window.__texts.installer.push(document.body.textContent);
        }
        const bar = document.querySelector("dialog[open] [role=progressbar]");
        if (bar && bar.nextElementSibling) window.__texts.hints.add(bar.nextElementSibling.textContent);
      }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });`);
  const watched = () => run("return { installer: window.__texts.installer, hints: [...window.__texts.hints] }");
  const answerHeld = () => {
    while (held.length) held.shift()();
  };
  // Waits until the server has heard nothing for a second.
  async function quiet() {
    let count = -1;
    await until(async () => {
      const settled = requests.length === count;
      count = requests.length;
      await new Promise((resolve) => setTimeout(resolve, 1000));
      return settled && requests.length === count;
    }, "a quiet second");
  }
  async function load() {
    await win.call("POST", "/url", { url: "app://localhost/index.html" });
    await until(() => run(`return document.querySelector('${card("codex")} .state').textContent !== '检测中'`), "detection");
  }

  beforeAll(async () => {
    home = mkdtempSync(join(tmpdir(), "razozuz-truth-window-"));
    const fakeBin = join(home, "fake-bin");
    npmLog = join(home, "npm.log");
    npmHold = join(home, "npm.hold");
    // No Node.js and no npm on PATH: only the few programs the stand-in npm runs.
    mkdirSync(fakeBin);
    for (const tool of ["sleep", "mkdir", "chmod", "ln"]) symlinkSync(`/usr/bin/${tool}`, join(fakeBin, tool));
    mkdirSync(join(home, "dist"));
    archive = runtimeArchive(join(home, "dist"), fakeNpm({ log: npmLog, hold: npmHold }));
    const sums = `${createHash("sha256").update(archive).digest("hex")}  node-v${NODE}-linux-x64.tar.xz\n`;

    const certificate = makeCertificate(home, HOSTS);
    server = createHttpsServer({ key: certificate.key, cert: certificate.cert }, (request, response) => {
      requests.push(`${request.headers.host} ${request.method} ${request.url}`);
      const send = (type, body) => response.writeHead(200, { "Content-Type": type }).end(body);
      const registry = request.headers.host.startsWith("registry.");
      const release = request.url.replace(/^\/(dist|mirrors\/node)\//, "/");
      if (registry && stalled) {
        held.push(() => response.destroy());
      } else if (registry && request.url === "/@openai/codex/latest") {
        send("application/json", JSON.stringify({ name: "@openai/codex", version: latest }));
      } else if (registry && request.url === "/@anthropic-ai/claude-code/latest") {
        send("application/json", JSON.stringify({ name: "@anthropic-ai/claude-code", version: LATEST_CLAUDE }));
      } else if (release === "/index.json") {
        send("application/json", NODE_INDEX);
      } else if (release === `/v${NODE}/SHASUMS256.txt`) {
        send("text/plain", sums);
      } else if (release === `/v${NODE}/node-v${NODE}-linux-x64.tar.xz`) {
        const answer = () => send("application/x-xz", archive);
        if (archiveHeld) held.push(answer);
        else answer();
      } else {
        response.writeHead(404, { "Content-Type": "application/json" }).end("{}");
      }
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    const port = server.address().port;
    user = throwawayUser(home, {
      PATH: fakeBin,
      RAZOZUZ_CONNECT_TO: HOSTS.map((host) => `${host}:443:127.0.0.1:${port}`).join(";"),
      RAZOZUZ_CA_FILE: certificate.file,
    });
    win = await openWindow(user.env);
    await win.resize(1070, 748);
  }, 60000);

  afterAll(async () => {
    if (win) await win.close();
    answerHeld();
    if (server) await new Promise((resolve) => server.close(resolve));
    if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  it("installs Node.js for Claude Code by unpacking it for this user, never through a system installer", async () => {
    await load();
    await until(() => click(`${card("claude")} .actions`, "安装"), "the install button of Claude Code");
    const start = await until(() => win.dialogText(), "the install dialog of Claude Code");
    expect(start).toContain(
      "检测到缺少兼容的 Node.js 或 npm。将先下载 Node.js 官方发布包，校验后解压到当前用户目录，完成后继续安装 Claude Code。",
    );
    expect(start).not.toContain("安装程序");
    await shots("install-node-first");

    await watchTexts();
    archiveHeld = true;
    expect(await click("dialog[open] footer", "安装 Node.js 并继续")).toBe(true);
    await until(() => held.length > 0, "the runtime archive's request");
    await until(async () => (await watched()).hints.includes(RUNTIME_PENDING), "the download's hint");
    await shots("install-node-running");
    archiveHeld = false;
    answerHeld();

    // The runtime is confirmed at once and Claude Code's own install follows by itself.
    const done = await until(async () => {
      const text = await win.dialogText();
      return text && text.includes("已完成安装") ? text : undefined;
    }, "Claude Code installed", 60000);
    expect(done).toContain(`已完成安装 v${LATEST_CLAUDE}`);
    const seen = await watched();
    expect(seen.installer).toEqual([]);
    expect(seen.hints).toContain(NPM_HINT);
    expect(existsSync(join(user.profile, ".local/bin/node"))).toBe(true);
    await shots("install-node-then-claude-done");
    expect(await click("dialog[open] footer", "完成")).toBe(true);
    await win.dialogsClosed();
    rmSync(npmLog);
  }, 90000);

  it("ends an install cancelled while the registry holds the version lookup within two seconds", async () => {
    await load();
    await until(() => click(`${card("codex")} .actions`, "安装"), "the install button of Codex CLI");
    await until(() => win.dialogText(), "the install dialog");
    // The download source is a select with the inputs' face, not the theme's grey one.
    const select = await run(
      `const s = getComputedStyle(document.querySelector('dialog[open] select'));
       return [s.backgroundColor, s.borderTopColor, s.borderTopLeftRadius, s.height, s.getPropertyValue('-webkit-appearance')];`,
    );
    expect(select).toEqual(["rgb(255, 255, 255)", "rgb(218, 220, 226)", "9px", "39px", "none"]);
    await shots("install-start");

    // The page's own requests have had their answers; now the registries stall.
    await quiet();
    stalled = true;
    expect(await click("dialog[open] footer", "开始安装")).toBe(true);
    await until(() => held.length > 0, "the install's latest-version request");
    expect(requests.at(-1)).toBe("registry.npmmirror.com GET /@openai/codex/latest");
    const cancelledAt = Date.now();
    expect(await click("dialog[open] .row", "取消")).toBe(true);
    expect(await until(alertText, "the cancellation", 5000)).toBe("已取消安装");
    expect(Date.now() - cancelledAt).toBeLessThan(2000);
    expect(await run("return document.querySelector('dialog[open] footer .primary').textContent")).toBe("重试");
    expect(existsSync(npmLog)).toBe(false);
    await shots("install-cancelled-lookup");
  }, 60000);

  it("never speaks of a system installer while npm installs a CLI tool", async () => {
    stalled = false;
    writeFileSync(npmHold, "");
    await watchTexts();
    expect(await click("dialog[open] footer", "重试")).toBe(true);
    await until(() => existsSync(npmLog), "npm starting");
    await until(async () => ((await win.dialogText()) || "").includes("正在从国内镜像下载并安装 CLI"), "the npm stage");
    expect(await run("return document.querySelector('dialog[open] [role=progressbar]').nextElementSibling.textContent")).toBe(NPM_HINT);
    await shots("install-cli-running");
    rmSync(npmHold);

    await until(async () => ((await win.dialogText()) || "").includes("已完成安装"), "the done view", 60000);
    const seen = await watched();
    expect(seen.installer).toEqual([]);
    expect(seen.hints).toContain(NPM_HINT);
    expect(await click("dialog[open] footer", "完成")).toBe(true);
    await until(async () => (await run(`return document.querySelector('${card("codex")} .state').textContent`)) === "v1.2.3", "Codex CLI installed");
  }, 90000);

  it("says on Linux that an update of Node.js unpacks it for this user", async () => {
    await run(`localStorage.setItem("versions", JSON.stringify({ node: "24.1.0" })); localStorage.setItem("lastCheck", String(Date.now()));`);
    await load();
    await run("[...document.querySelectorAll('nav button')].find((b) => b.textContent.includes('开发环境')).click()");
    await until(() => click('section[data-app="node"] .actions', "更新"), "the update button of Node.js");
    const update = await until(() => win.dialogText(), "the install dialog of Node.js");
    expect(update).toContain(`当前 v${NODE} → v24.1.0。`);
    expect(update).toContain("下载 Node.js 官方发布包，校验完整性后解压到当前用户目录。Node.js 可供其他项目使用。");
    expect(update).not.toContain("安装程序");
    await shots("install-node");
    await closeDialog();
  }, 60000);

  it("refuses a phone number with spaces in Chinese and sends nothing", async () => {
    await run("document.querySelector('.profile').click()");
    await until(async () => (await run("const h = document.querySelector('dialog[open] h2'); return h && h.textContent")) === "登录 Razozuz", "the account dialog");
    await type("dialog[open] input[name=phone]", " 138 0013 8000 ");
    await type("dialog[open] input[name=password]", "secret");
    expect(await click("dialog[open] form", "登录 Razozuz")).toBe(true);
    expect(await until(alertText, "the refusal", 5000)).toBe("请输入 11 位手机号码，不含空格。");
    expect(await run("return document.querySelector('dialog[open] input[name=phone]').validationMessage")).toBe(
      "请输入 11 位手机号码，不含空格。",
    );
    // Give a request time to arrive, were one sent.
    await new Promise((resolve) => setTimeout(resolve, 500));
    expect(requests.filter((line) => line.includes("razozuz.com"))).toEqual([]);
    await shots("login-phone");
  }, 60000);

  it("shows a toast raised over an open dialog above it", async () => {
    // A second start of the program hands its preset link to this one, which says so in a toast
    // while the account dialog is still open.
    for (const [mode, text] of [
      ["razozuz", "默认配置方式已设为 Razozuz"],
      ["ent", "默认配置方式已设为按量站"],
    ]) {
      const second = spawnSync(PROGRAM, [`razozuz://preset?mode=${mode}`], { env: user.env, timeout: 30000 });
      expect(second.status).toBe(0);
      await until(async () => (await run("const t = document.querySelector('.toast span'); return t && t.textContent")) === text, `the toast ${text}`);
      expect(await run("return document.querySelectorAll('dialog[open]').length")).toBe(1);
      const topmost = await run(
        `const toast = document.querySelector('.toast');
         const at = (el) => { const r = el.getBoundingClientRect(); return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2); };
         return [toast.contains(at(toast)), toast.contains(at(toast.querySelector('button')))];`,
      );
      expect(topmost).toEqual([true, true]);
      await win.screenshot(`toast-over-dialog-${mode}.png`);
    }
    // The toast's own close button works over the dialog.
    await run("document.querySelector('.toast button').click()");
    await until(async () => (await run("return document.querySelectorAll('.toast').length")) === 0, "the toast closing");
    await closeDialog();
  }, 90000);

  it("keeps the configure dialog narrow without the custom address and fits its fullest custom form", async () => {
    // An unreadable configuration: its error stays in the dialog's alert.
    mkdirSync(join(user.profile, ".codex"), { recursive: true });
    writeFileSync(join(user.profile, ".codex", "config.toml"), "model = [\n");
    await load();
    await run(`document.querySelector('${card("codex")} .more > button').click()`);
    await until(() => click(`${card("codex")} .popup`, "配置应用"), "the menu's configure item");
    await until(() => win.dialogText(), "the configure dialog");
    const width = () => run("return document.querySelector('dialog[open]').getBoundingClientRect().width");
    expect(await width()).toBe(440);
    expect(await click("dialog[open] [role=tablist]", "我有 API Key")).toBe(true);
    expect(await width()).toBe(440);
    await shots("configure-key");

    expect(await click("dialog[open] .service-address", "更改")).toBe(true);
    expect(await click("dialog[open] [role=group]", "自定义")).toBe(true);
    await type("dialog[open] input[aria-label='Base URL']", "http://models.example.test/v1");
    await type("dialog[open] input[aria-label='API Key']", "sk-window-test-0123456789");
    const alerts = await until(async () => {
      const texts = await run("return [...document.querySelectorAll('dialog[open] [role=alert]')].map((a) => a.textContent)");
      return texts.length === 2 ? texts : undefined;
    }, "the plain-text warning and the configuration error");
    expect(alerts[0]).toBe("HTTP 连接不加密，API Key 和对话会以明文传输。建议使用 HTTPS。");
    // The model name's label looks like every other label of the form.
    const labels = await run(
      `return [...document.querySelectorAll('dialog[open] label > span, dialog[open] .field-label')]
         .map((e) => [e.textContent, getComputedStyle(e).fontSize, getComputedStyle(e).fontWeight]);`,
    );
    expect(labels).toEqual([
      ["API Key", "13px", "500"],
      ["Base URL", "13px", "500"],
      ["模型名称", "13px", "500"],
    ]);
    for (const [w, h] of SIZES) {
      await win.resize(w, h);
      const box = await run(
        `const d = document.querySelector('dialog[open]');
         return { width: d.getBoundingClientRect().width, inner: d.scrollHeight - d.clientHeight, bottom: d.getBoundingClientRect().bottom };`,
      );
      expect(box.width).toBe(520);
      expect(box.inner, `no inner scroll bar at ${w}x${h}`).toBe(0);
      expect(box.bottom).toBeLessThanOrEqual(h);
      await win.screenshot(`configure-custom-${w}x${h}.png`);
    }
    await closeDialog();
    rmSync(join(user.profile, ".codex"), { recursive: true, force: true });
  }, 60000);

  it("shows both sides of an update's arrow in the displayed form, and white selects in the settings", async () => {
    latest = "1.3.0";
    await load();
    await run("[...document.querySelectorAll('nav button')].find((b) => b.textContent.includes('更新管理')).click()");
    const line = await until(async () => {
      const text = await run("const r = document.querySelector('.box.list [data-app=\"codex\"] small'); return r && r.textContent");
      return text && text.includes("→") ? text : undefined;
    }, "the update row of Codex CLI");
    expect(line).toBe("v1.2.3 → v1.3.0");
    await shots("updates");
    // The settings page's selects have the inputs' face too.
    await run("[...document.querySelectorAll('nav button')].find((b) => b.textContent.includes('设置')).click()");
    const selects = await until(
      () => run("return [...document.querySelectorAll('.content select')].map((s) => getComputedStyle(s).backgroundColor)"),
      "the settings page",
    );
    expect(selects.length).toBeGreaterThan(0);
    for (const colour of selects) expect(colour).toBe("rgb(255, 255, 255)");
    await shots("settings");
  }, 60000);
});
