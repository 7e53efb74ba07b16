// Helpers shared by the tests that drive the real window through WebKitWebDriver.
import { execFileSync, spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

// A loopback port that was free a moment ago, for the driver to listen on.
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Polls until check() gives a value other than undefined, null or false, and answers it; fails
// after the deadline with the last value or error seen.
export async function until(check, what, deadlineMs = 30000) {
  const end = Date.now() + deadlineMs;
  let last;
  while (Date.now() < end) {
    try {
      last = await check();
      if (last !== undefined && last !== null && last !== false) return last;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  throw new Error(`${what} did not happen: ${last}`);
}

// The program of this build, WebKitWebDriver, and where screenshots are kept (the build's
// test-artefacts folder, next to the program's folder).
export const FRONTEND = fileURLToPath(new URL("../../", import.meta.url));
export const PROGRAM = process.env.RAZOZUZ_BINARY || join(FRONTEND, "../build/src/razozuz");
export const DRIVER = process.env.RAZOZUZ_WEBDRIVER || "/usr/bin/WebKitWebDriver";
export const ARTEFACTS = join(dirname(dirname(PROGRAM)), "test-artefacts");
export const windowAvailable =
  existsSync(PROGRAM) && existsSync(DRIVER) && existsSync("/usr/bin/openssl") && Boolean(process.env.DISPLAY);

export function writeProgram(file, text) {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, text);
  chmodSync(file, 0o755);
}

// A throwaway certificate for `names`, which is its own CA (for RAZOZUZ_CA_FILE).
export function makeCertificate(folder, names) {
  const key = join(folder, "server.key");
  const cert = join(folder, "server.pem");
  execFileSync("/usr/bin/openssl", [
    "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "2",
    "-subj", `/CN=${names[0]}`,
    "-addext", `subjectAltName=${names.map((name) => `DNS:${name}`).join(",")}`,
    "-addext", "basicConstraints=critical,CA:TRUE",
  ], { stdio: "ignore" });
  return { key: readFileSync(key), cert: readFileSync(cert), file: cert };
}

// A throwaway user for the program: home and XDG folders under `root`, the runtime folder
// private. Answers the environment the program gets (`extra` on top).
export function throwawayUser(root, extra = {}) {
  const runtime = join(root, "run");
  mkdirSync(runtime, { mode: 0o700 });
  const profile = join(root, "home");
  mkdirSync(join(profile, ".cache"), { recursive: true });
  return {
    profile,
    env: {
      ...process.env,
      HOME: profile,
      XDG_CONFIG_HOME: join(profile, ".config"),
      XDG_DATA_HOME: join(profile, ".local/share"),
      XDG_CACHE_HOME: join(profile, ".cache"),
      XDG_RUNTIME_DIR: runtime,
      NO_PROXY: "*",
      // The GL shader cache is written while the web process exits, racing the clean-up.
      MESA_SHADER_CACHE_DISABLE: "true",
      ...extra,
    },
  };
}

// The program started by WebKitWebDriver with `env`, and the calls the tests make on it.
export async function openWindow(env) {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn(DRIVER, [`--port=${port}`], { env, stdio: "ignore" });
  let session = null;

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
  const inSession = (method, path, body) => call(method, `/session/${session}${path}`, body);
  const run = (script, ...args) => inSession("POST", "/execute/sync", { script, args });
  const runAsync = (script, ...args) => inSession("POST", "/execute/async", { script, args });
  // A screenshot of the window, once the page has had two frames to paint.
  const frame = async () => {
    await runAsync(
      "const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));",
    );
    return inSession("GET", "/screenshot");
  };

  // Ends the session, when one came up (and the program with it), then the driver.
  async function close() {
    if (session) await inSession("DELETE", "").catch(() => {});
    // A driver that ended by a signal has no exit code but has ended all the same.
    if (driver.exitCode === null && driver.signalCode === null) {
      const exited = new Promise((resolve) => driver.once("exit", resolve));
      driver.kill();
      await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    }
  }

  // A start that fails leaves nothing running: the caller gets no window to close.
  try {
    await until(async () => (await call("GET", "/status")).ready, "WebKitWebDriver start");
    const created = await call("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          browserName: "Razozuz",
          "webkitgtk:browserOptions": { binary: PROGRAM, args: ["--automation"] },
        },
      },
    });
    session = created.sessionId;
  } catch (error) {
    await close();
    throw error;
  }

  return {
    call: inSession,
    run,
    runAsync,
    // Clicks the enabled button whose text is `label` inside `scope` (a selector); false when
    // there is none.
    click: (scope, label) =>
      run(
        `const [scope, label] = arguments;
         const button = [...document.querySelectorAll(scope + ' button')].find((b) => b.textContent.trim() === label);
         if (!button || button.disabled) return false;
         button.click();
         return true;`,
        scope,
        label,
      ),
    dialogText: () => run("const d = document.querySelector('dialog[open]'); return d ? d.textContent : null;"),
    // The text of the open dialog's first alert, or null.
    alertText: () => run("const a = document.querySelector('dialog[open] [role=alert]'); return a ? a.textContent : null;"),
    // Waits until no dialog is left in the page.
    dialogsClosed: () =>
      until(async () => (await run("return document.querySelectorAll('dialog').length")) === 0, "the dialog closing"),
    // The window paints a moment after the page changed: waits for two of its frames first.
    async screenshot(name) {
      const png = await frame();
      mkdirSync(ARTEFACTS, { recursive: true });
      writeFileSync(join(ARTEFACTS, name), Buffer.from(png, "base64"));
    },
    // Resizes the window and waits until the page has the new viewport and the window paints at
    // the new size: just after a resize it can still hand back a frame of the old size (cut
    // off, with a black band), so frames are taken until two in a row agree (a page that keeps
    // moving gets its sixth).
    async resize(width, height) {
      await inSession("POST", "/window/rect", { width, height });
      await until(
        async () => (await run("return [window.innerWidth, window.innerHeight]")).join("x") === `${width}x${height}`,
        `the window at ${width}x${height}`,
      );
      let png = await frame();
      for (let i = 0; i < 5; i += 1) {
        await new Promise((resolve) => setTimeout(resolve, 150));
        const next = await frame();
        if (next === png) break;
        png = next;
      }
    },
    close,
  };
}

// A stand-in for npm. "--version" answers 10.9.2; an install records its arguments in `log` and,
// after a few seconds (and for as long as the file `hold` exists, when given), lays out the
// package named by its last plain argument under the folder after "--prefix" the way npm does,
// with its command ("claude" or "codex") printing the version as the tool does. npm runs with an
// environment of the program's choosing, so the paths are written into the script.
export function fakeNpm({ log, hold = "" }) {
  return `#!/bin/sh
if [ "$1" = "--version" ]; then echo 10.9.2; exit 0; fi
printf '%s\\n' "$@" > '${log}'
prefix=""; spec=""
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix="$2"; shift ;;
    --*|install) ;;
    *) spec="$1" ;;
  esac
  shift
done
sleep 3
waited=0
while [ -n '${hold}' ] && [ -e '${hold}' ] && [ $waited -lt 600 ]; do sleep 0.1; waited=$((waited + 1)); done
package="\${spec%@*}"; version="\${spec##*@}"
case "$package" in
  *claude-code) bin=claude; says="$version (Claude Code)" ;;
  *) bin=codex; says="codex-cli $version" ;;
esac
mkdir -p "$prefix/lib/node_modules/$package" "$prefix/bin"
printf '{"bin":{"%s":"cli.js"}}' "$bin" > "$prefix/lib/node_modules/$package/package.json"
printf 'console.log("%s")\\n' "$says" > "$prefix/lib/node_modules/$package/cli.js"
chmod 755 "$prefix/lib/node_modules/$package/cli.js"
ln -sf "../lib/node_modules/$package/cli.js" "$prefix/bin/$bin"
`;
}
