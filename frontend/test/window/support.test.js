// The window helpers themselves, with a stand-in for WebKitWebDriver (no program or display
// needed).

import { afterEach, describe, expect, it, vi } from "vitest";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { writeProgram } from "./support.js";

// A driver that is ready at once and refuses every session; it writes its process id to
// `pidFile` first.
const REFUSING_DRIVER = (pidFile) => `#!${process.execPath}
const { writeFileSync } = require("node:fs");
const { createServer } = require("node:http");
writeFileSync(${JSON.stringify(pidFile)}, String(process.pid));
const port = Number(process.argv.find((a) => a.startsWith("--port=")).slice(7));
createServer((request, response) => {
  const ready = request.method === "GET" && request.url === "/status";
  response.writeHead(ready ? 200 : 500, { "Content-Type": "application/json" });
  response.end(JSON.stringify({ value: ready ? { ready: true } : { error: "session not created" } }));
}).listen(port, "127.0.0.1");
`;

function running(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

describe("openWindow", () => {
  let folder;
  let pid;
  afterEach(() => {
    if (pid && running(pid)) process.kill(pid, "SIGKILL");
    pid = undefined;
    vi.unstubAllEnvs();
    vi.resetModules();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it("ends the driver when no session comes up, and says why", async () => {
    folder = mkdtempSync(join(tmpdir(), "razozuz-support-"));
    const pidFile = join(folder, "driver.pid");
    const driver = join(folder, "driver");
    writeProgram(driver, REFUSING_DRIVER(pidFile));
    vi.stubEnv("RAZOZUZ_WEBDRIVER", driver);
    vi.resetModules();
    const { openWindow } = await import("./support.js");

    await expect(openWindow(process.env)).rejects.toThrow(/^POST \/session: .*session not created/);
    expect(existsSync(pidFile)).toBe(true);
    pid = Number(readFileSync(pidFile, "utf8"));
    expect(running(pid)).toBe(false);
  });
});
