// The page's only way out: the desktop program's commands and events over
// the shell's script API (window.__RAZOZUZ__). No other module touches that
// object.

import { builtinApp } from "../rules/apps.js";

export const OUTSIDE_MESSAGE = "请通过 Razozuz 桌面端执行此操作。";
export const FAILURE_MESSAGE = "操作失败，请稍后重试。";
export const RUNNING_TIMEOUT_MS = 3000;

// Pages opened outside the desktop program for ids without a built-in homepage.
export const ENT_HOME = "https://ent.razozuz.com";
export const WEBSITE_HOME = "https://www.razozuz.com";

// The message shown for a failed command: the program's own text unchanged,
// anything else the general failure text.
export function errorText(error) {
  return typeof error === "string" ? error : FAILURE_MESSAGE;
}

// Builds the bridge over a shell object (or none, outside the desktop
// program). The page uses the one built from the window when it loads.
export function createBridge(shell, environment = {}) {
  const inShell = Boolean(
    shell && typeof shell.invoke === "function" && typeof shell.listen === "function",
  );
  const openTab = environment.openTab || defaultOpenTab;
  const setTimer = environment.setTimeout || ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = environment.clearTimeout || ((id) => clearTimeout(id));
  const builtinVersion = environment.version || __APP_VERSION__;

  function invokeCommand(name, args) {
    if (!inShell) return Promise.reject(OUTSIDE_MESSAGE);
    return new Promise((resolve, reject) => {
      Promise.resolve(shell.invoke(name, args || {})).then(resolve, reject);
    });
  }

  function openWebsite(id) {
    if (inShell) return invokeCommand("website", { id }).then(() => undefined);
    const app = builtinApp(id);
    const url = app ? app.homepage : id === "ent" ? ENT_HOME : WEBSITE_HOME;
    openTab(url);
    return Promise.resolve();
  }

  function askRunning(id) {
    return askWithin(() => invokeCommand("desktop_running", { id }), setTimer, clearTimer);
  }

  // Subscribes to a program event; resolves with the unsubscribe function.
  function subscribe(event, handler) {
    if (!inShell) return Promise.resolve(() => {});
    return listenOn(shell, event, handler);
  }

  function pickFolder(title) {
    return invokeCommand("plugin:dialog|open", {
      options: { directory: true, multiple: false, title },
    }).then((path) => (typeof path === "string" && path !== "" ? path : null));
  }

  function appVersion() {
    if (!inShell) return Promise.resolve(builtinVersion);
    return invokeCommand("plugin:app|version", {});
  }

  function startDragging() {
    if (inShell) invokeCommand("plugin:window|start_dragging", {}).catch(() => {});
  }

  function toggleMaximize() {
    if (inShell) invokeCommand("plugin:window|internal_toggle_maximize", {}).catch(() => {});
  }

  return {
    inShell,
    invokeCommand,
    openWebsite,
    askRunning,
    subscribe,
    pickFolder,
    appVersion,
    startDragging,
    toggleMaximize,
  };
}

// Whether a desktop app runs: true or false when `ask()` answers within the
// limit; null (undetermined) when it is late or the check fails.
function askWithin(ask, setTimer, clearTimer) {
  return new Promise((resolve) => {
    let settled = false;
    const timer = setTimer(() => finish(null), RUNNING_TIMEOUT_MS);
    function finish(value) {
      if (settled) return;
      settled = true;
      clearTimer(timer);
      resolve(value);
    }
    ask().then(
      (answer) => finish(typeof answer === "boolean" ? answer : null),
      () => finish(null),
    );
  });
}

function listenOn(shell, event, handler) {
  return new Promise((resolve, reject) => {
    Promise.resolve(shell.listen(event, (payload) => handler(payload))).then((unlisten) => {
      resolve(typeof unlisten === "function" ? unlisten : () => {});
    }, reject);
  });
}

function defaultOpenTab(url) {
  const tab = window.open(url, "_blank", "noopener,noreferrer");
  if (tab) tab.opener = null;
}

const bridge = createBridge(typeof window !== "undefined" ? window.__RAZOZUZ__ : undefined);

export const inShell = bridge.inShell;
export const invokeCommand = bridge.invokeCommand;
export const openWebsite = bridge.openWebsite;
export const askRunning = bridge.askRunning;
export const subscribe = bridge.subscribe;
export const pickFolder = bridge.pickFolder;
export const appVersion = bridge.appVersion;
export const startDragging = bridge.startDragging;
export const toggleMaximize = bridge.toggleMaximize;
