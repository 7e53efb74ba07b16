// The real window installs Codex CLI through the install dialog (a failure
// and a cancel first, each retried), updates it, repairs PATH, starts it
// from the launch dialog and restores a saved configuration. The program runs under WebKitWebDriver with a
// throwaway home, a fake npm first on PATH (it lays out the package the way
// npm does), a local HTTPS server standing in for the npm registries and a
// recorder in place of the terminal. Screenshots of the dialog's views go to
// the build's test-artefacts folder.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer as createHttpsServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { fakeNpm, makeCertificate, openWindow, throwawayUser, until, windowAvailable, writeProgram } from "./support.js";

const FIRST = "1.2.3";
const NEXT = "1.3.0";

// Stands in for the terminal: records the folder and command it was given.
const RECORDER = `#!/bin/sh
{ printf 'dir=%s\\n' "$RAZOZUZ_DIR"; printf 'exe=%s\\n' "$RAZOZUZ_EXE"; printf 'script=%s\\n' "$RAZOZUZ_SCRIPT"; } > "$RECORDER_LOG.tmp"
mv "$RECORDER_LOG.tmp" "$RECORDER_LOG"
`;

describe.skipIf(!windowAvailable)("installing and starting a tool from the program's window", () => {
  let home;
  let user;
  let win;
  let registry;
  const registryLog = [];
  // While set, the registries answer every request with a server error.
  let registryDown = true;
  // The version the registries call the latest.
  let latest = FIRST;
  let npmLog;
  let recorderLog;
  const call = (method, path, body) => win.call(method, path, body);
  const run = (script, ...args) => win.run(script, ...args);
  const click = (scope, label) => win.click(scope, label);
  const dialogText = () => win.dialogText();
  const alertText = () => win.alertText();
  const screenshot = (name) => win.screenshot(name);

  beforeAll(async () => {
    home = mkdtempSync(join(tmpdir(), "razozuz-install-window-"));
    const fakeBin = join(home, "fake-bin");
    npmLog = join(home, "npm.log");
    writeProgram(join(fakeBin, "npm"), fakeNpm({ log: npmLog }));
    writeProgram(join(home, "recorder"), RECORDER);
    recorderLog = join(home, "terminal.log");

    // A throwaway certificate for both registry names, trusted through RAZOZUZ_CA_FILE.
    const certificate = makeCertificate(home, ["registry.npmjs.org", "registry.npmmirror.com"]);
    registry = createHttpsServer({ key: certificate.key, cert: certificate.cert }, (request, response) => {
      registryLog.push(`${request.headers.host} ${request.url}`);
      if (registryDown) {
        response.writeHead(503, { "Content-Type": "application/json" }).end("{}");
      } else if (/codex/.test(request.url) && /latest/.test(request.url)) {
        response.writeHead(200, { "Content-Type": "application/json" });
        response.end(JSON.stringify({ name: "@openai/codex", version: latest }));
      } else {
        response.writeHead(404, { "Content-Type": "application/json" }).end("{}");
      }
    });
    await new Promise((resolve) => registry.listen(0, "127.0.0.1", resolve));
    const registryPort = registry.address().port;

    user = throwawayUser(home, {
      PATH: `${fakeBin}:/usr/bin:/bin`,
      TERMINAL: join(home, "recorder"),
      RECORDER_LOG: recorderLog,
      RAZOZUZ_CONNECT_TO: `registry.npmjs.org:443:127.0.0.1:${registryPort};registry.npmmirror.com:443:127.0.0.1:${registryPort}`,
      RAZOZUZ_CA_FILE: certificate.file,
    });
    win = await openWindow(user.env);
  }, 60000);

  afterAll(async () => {
    if (win) await win.close();
    if (registry) await new Promise((resolve) => registry.close(resolve));
    if (home) rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  });

  it("installs, cancels, retries and updates Codex CLI, starts it in the workspace and restores its configuration", async () => {
    await call("POST", "/url", { url: "app://localhost/index.html" });
    const card = 'article[data-app="codex"]';
    await until(() => click(card + " .actions", "安装"), "the install button of Codex CLI");

    const start = await until(dialogText, "the install dialog");
    expect(start).toContain("安装 Codex CLI");
    expect(start).toContain("将使用 npm 安装到本机。安装后可直接在终端输入 codex。不会更改全局 npm 下载源。");
    await screenshot("install-start.png");

    // With the registries down the job fails, and the start view offers a retry.
    expect(await click("dialog[open] footer", "开始安装")).toBe(true);
    const failed = await until(alertText, "the failure");
    expect(failed.length).toBeGreaterThan(0);
    expect(await run("return document.querySelector('dialog[open] footer .primary').textContent")).toBe("重试");
    await screenshot("install-failed.png");
    expect(existsSync(npmLog)).toBe(false);
    registryDown = false;

    expect(await click("dialog[open] footer", "重试")).toBe(true);
    // The fake npm takes a few seconds: the running view with the program's own stages.
    await until(async () => {
      const text = await dialogText();
      return text && text.includes("正在从国内镜像下载并安装 CLI") ? text : undefined;
    }, "the npm stage");
    const bar = await run(
      "const b = document.querySelector('dialog[open] [role=progressbar]'); return [b.getAttribute('aria-label'), b.className];",
    );
    expect(bar).toEqual(["正在处理", "install-progress indeterminate"]);
    expect(await run("return document.querySelector('dialog[open] .row small').textContent")).toMatch(/^累计用时 \d 秒$/);
    // Locked while running.
    await run("document.querySelector('dialog[open]').dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))");
    expect(await run("return document.querySelectorAll('dialog[open]').length")).toBe(1);
    await screenshot("install-running.png");

    // Cancelling while npm runs ends the job with the program's cancellation message.
    expect(await click("dialog[open] .row", "取消")).toBe(true);
    const cancelled = await until(alertText, "the cancellation");
    expect(cancelled).toContain("取消");
    expect(await run("return document.querySelector('dialog[open] footer .primary').textContent")).toBe("重试");
    await screenshot("install-cancelled.png");
    expect(await click("dialog[open] footer", "重试")).toBe(true);
    await until(async () => {
      const text = await dialogText();
      return text && text.includes("正在从国内镜像下载并安装 CLI") ? text : undefined;
    }, "the npm stage again");

    const done = await until(async () => {
      const text = await dialogText();
      return text && text.includes("已完成安装") ? text : undefined;
    }, "the done view", 60000);
    expect(done).toContain(`已完成安装 v${FIRST}`);
    await screenshot("install-done.png");
    // The fresh home's command folder is not on PATH yet: the done view offers the repair.
    expect(done).toContain("将命令目录加入 PATH");
    expect(await click("dialog[open]", "将命令目录加入 PATH")).toBe(true);
    await until(async () => {
      const text = await dialogText();
      return text && !text.includes("将命令目录加入 PATH") ? text : undefined;
    }, "the PATH repair");
    expect(await dialogText()).toContain("版本检测通过，可继续使用。");
    expect(readFileSync(join(user.profile, ".profile"), "utf8")).toContain(".local/bin");
    await screenshot("install-done-path-fixed.png");
    expect(readFileSync(npmLog, "utf8").split("\n")).toContain(`@openai/codex@${FIRST}`);
    expect(registryLog.some((line) => line.startsWith("registry.npmmirror.com"))).toBe(true);

    expect(await click("dialog[open] footer", "完成")).toBe(true);
    await win.dialogsClosed();
    await until(
      async () => (await run(`return document.querySelector('${card} .state').textContent`)) === `v${FIRST}` || undefined,
      "the card's new version",
    );

    // A newer version known to the page: the card offers the update.
    latest = NEXT;
    await run(`localStorage.setItem("versions", JSON.stringify({ codex: "${NEXT}" }))`);
    await call("POST", "/url", { url: "app://localhost/index.html" });
    await until(() => click(card + " .actions", "更新"), "the card's update link");
    const update = await until(dialogText, "the update dialog");
    expect(update).toContain("更新 Codex CLI");
    expect(update).toContain(`当前 v${FIRST} → v${NEXT}。无需关闭当前会话，下次启动时会使用新版本。`);
    await screenshot("install-update.png");
    expect(await click("dialog[open] footer", "确认更新")).toBe(true);
    const updated = await until(async () => {
      const text = await dialogText();
      return text && text.includes("已完成更新") ? text : undefined;
    }, "the updated view", 60000);
    expect(updated).toContain(`已完成更新 v${NEXT}`);
    expect(readFileSync(npmLog, "utf8").split("\n")).toContain(`@openai/codex@${NEXT}`);
    expect(await click("dialog[open] footer", "完成")).toBe(true);
    await until(
      async () => (await run(`return document.querySelector('${card} .state').textContent`)) === `v${NEXT}` || undefined,
      "the card's updated version",
    );

    // "直接打开" from the card's menu opens the launch dialog.
    await run(`document.querySelector('${card} .more > button').click()`);
    await until(() => click(`${card} .popup`, "直接打开"), "the menu's direct open");
    const launch = await until(async () => {
      const text = await dialogText();
      return text && text.includes("Razozuz 工作区查看文件 /") ? text : undefined;
    }, "the launch dialog with the workspace path");
    expect(launch).toContain("打开 Codex CLI");
    const folder = await run("return document.querySelector('dialog[open] .workspace-location small').textContent");
    expect(folder.startsWith("/")).toBe(true);
    await screenshot("launch.png");
    expect(await click("dialog[open] .launch-options", "直接开始使用")).toBe(true);

    const recorded = await until(() => (existsSync(recorderLog) ? readFileSync(recorderLog, "utf8") : undefined), "the terminal");
    expect(recorded).toContain(`dir=${folder}\n`);
    // The installed package's entry, run by Node.js.
    expect(recorded).toMatch(/\nscript=.*\/lib\/node_modules\/@openai\/codex\/cli\.js\n/);
    expect(existsSync(join(folder, "AGENTS.md"))).toBe(true);
    const toast = await until(() => run("const t = document.querySelector('.toast span'); return t ? t.textContent : null;"), "the toast");
    expect(toast).toBe("已在系统终端启动 Codex CLI");
    expect(await run("return document.querySelectorAll('dialog').length")).toBe(0);

    // A saved configuration (written through the program's own command) is put back from the menu.
    const saved = await win.runAsync(
      `const done = arguments[arguments.length - 1];
        window.__RAZOZUZ__.invoke("configure", { id: "codex", site: "custom", key: "sk-window-test-0123456789",
          baseUrl: "https://models.example.test/v1", model: null, confirmed: true }).then(done, (e) => done({ error: e }));`,
    );
    expect(saved).toEqual({ message: "配置已保存。" });
    expect(existsSync(join(user.profile, ".codex", "config.toml"))).toBe(true);
    await run("document.querySelector('button[aria-label=\"重新检测本机环境\"]').click()");
    await until(async () => {
      await run(`const m = document.querySelector('${card} .more > button'); if (m.getAttribute('aria-expanded') !== 'true') m.click();`);
      return click(`${card} .popup`, "恢复上次配置");
    }, "the menu's restore item");
    const restore = await until(dialogText, "the restore dialog");
    expect(restore).toContain("将 Codex CLI 和 Codex App（ChatGPT） 恢复到上一次配置前的状态。操作不会撤销已创建的 Key。");
    await screenshot("restore.png");
    expect(await click("dialog[open] footer", "确认恢复")).toBe(true);
    // Codex App is not running here: no restart dialog, a toast with the Codex tip.
    const restored = await until(
      () => run("const t = document.querySelector('.toast span'); return t && t.textContent.startsWith('已恢复') ? t.textContent : null;"),
      "the restore toast",
    );
    expect(restored).toBe("已恢复上一次配置。请新建 Codex 会话，旧会话可能仍使用原来的服务。");
    expect(await run("return document.querySelectorAll('dialog').length")).toBe(0);
    expect(existsSync(join(user.profile, ".codex", "config.toml"))).toBe(false);
  }, 150000);

  it("explains why a desktop app cannot be installed here", async () => {
    const card = 'article[data-app="workbuddy"]';
    // No build of WorkBuddy exists for Linux: the card offers the reason instead of a download.
    await until(() => click(card + " .actions", "查看原因"), "WorkBuddy's 查看原因");
    const details = await until(
      () => run("const d = document.querySelector('dialog[open]'); return d && d.querySelector('h2') ? d.querySelector('h2').textContent : null;"),
      "the details dialog of WorkBuddy",
    );
    expect(details).toBe("WorkBuddy");
    expect(await run("return document.querySelector('dialog[open] p.warning').textContent")).toBe("当前平台暂不支持此安装包");
    await screenshot("workbuddy-on-linux.png");
    // The native side's reason is shown, never the not-ready notice.
    expect(await dialogText()).not.toContain("该功能即将开放");
    expect(await run("const t = document.querySelector('.toast span'); return t ? t.textContent : ''")).not.toContain("该功能即将开放");
    await run("document.querySelector('dialog[open] header button').click()");
    await win.dialogsClosed();
  }, 60000);
});
