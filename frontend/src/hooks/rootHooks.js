// The root's smaller hooks: the known apps, the "..." menu, the pages, the configuration
// presets, the actions on one app, and the effects that follow the window and the state
// (re-detection on focus, a waiting preset, the analytics state, the self-update prompt).

import { useCallback, useEffect, useRef, useState } from "react";
import { BUILTIN_APPS, modeLabels, spacedLabel } from "../rules/apps.js";
import { errorText, inShell, invokeCommand, openWebsite } from "../bridge/bridge.js";
import { readTime, writeJson } from "../rules/preferences.js";
import { applyPreset } from "../rules/presets.js";
import { PAGE_TITLES } from "../shell/rootFrame.jsx";

export const FOCUS_REDETECT_MS = 12000;

// The app list; `appsRef` always holds the latest one, also between a change and the next
// render.
export function useKnownApps() {
  const [apps, setApps] = useState(BUILTIN_APPS);
  const appsRef = useRef(apps);
  appsRef.current = apps;
  const setKnownApps = useCallback((list) => {
    appsRef.current = list;
    setApps(list);
  }, []);
  return { apps, appsRef, setKnownApps };
}

// The id of the open "..." menu, or "".
export function useMenu() {
  const [openMenu, setOpenMenu] = useState("");
  const toggleMenu = useCallback((id) => setOpenMenu((current) => (current === id ? "" : id)), []);
  const closeMenu = useCallback(() => setOpenMenu(""), []);
  return { openMenu, toggleMenu, closeMenu };
}

// A click anywhere or Escape closes the open "..." menu.
export function useMenuDismiss(closeMenu) {
  useEffect(() => {
    const onClick = () => closeMenu();
    const onKey = (event) => {
      if (event.key === "Escape") closeMenu();
    };
    window.addEventListener("click", onClick);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("click", onClick);
      window.removeEventListener("keydown", onKey);
    };
  }, []);
}

// The current page and the apps page's filter. Opening the updates page from another page
// checks for updates; `checkFromSettings` is the settings page's "检查更新".
export function usePages({ appsRef, closeMenu, checkUpdates }) {
  const [page, setPage] = useState("apps");
  const [filter, setFilter] = useState("all");
  const pageRef = useRef(page);
  pageRef.current = page;
  const mainRef = useRef(null);

  const goTo = useCallback(
    (next) => {
      if (!Object.prototype.hasOwnProperty.call(PAGE_TITLES, next)) return;
      if (next === "updates" && pageRef.current !== "updates") checkUpdates(appsRef.current, "page");
      setPage(next);
      setFilter("all");
      closeMenu();
      if (mainRef.current) mainRef.current.scrollTop = 0;
    },
    [checkUpdates],
  );

  // The updates page without the page check.
  const checkFromSettings = useCallback(() => {
    setPage("updates");
    checkUpdates(appsRef.current, "manual");
  }, [checkUpdates]);

  return { page, filter, setFilter, goTo, checkFromSettings, mainRef };
}

// The configuration mode. `presetChosen` is set once the user or a preset link chose one:
// a start-up preset then waits no more. A preset found at start-up waits in `pendingPreset`.
export function usePresets(initialMode) {
  const [preference, setPreference] = useState(initialMode);
  const [pendingPreset, setPendingPreset] = useState(null);
  const presetChosen = useRef(false);

  // The settings select: the user's own choice beats a later start-up preset.
  const chooseMode = useCallback((mode) => {
    presetChosen.current = true;
    setPreference(applyPreset({ mode }));
  }, []);

  return { preference, setPreference, pendingPreset, setPendingPreset, presetChosen, chooseMode };
}

// A waiting preset is applied as soon as no configure dialog is open.
export function usePendingPreset({ pendingPreset, setPendingPreset, setPreference }, dialog, notify) {
  useEffect(() => {
    if (!pendingPreset || (dialog && dialog.kind === "config")) return;
    const mode = applyPreset(pendingPreset);
    setPreference(mode);
    setPendingPreset(null);
    notify(`默认配置方式已设为${spacedLabel(modeLabels[mode])}${pendingPreset.apiKey ? "，已临时导入 API Key" : ""}`);
  }, [pendingPreset, dialog, notify]);
}

// Opening an app (a desktop app starts, a tool opens the launch dialog) and visiting a
// website; failures become a toast.
export function useAppActions(notify, openDialog) {
  const openApp = useCallback(
    (app) => {
      if (app.kind === "desktop") {
        invokeCommand("launch", { id: app.id, directory: null, workspace: false }).catch((error) =>
          notify(errorText(error)),
        );
      } else {
        openDialog("launch", app);
      }
    },
    [notify, openDialog],
  );

  const visit = useCallback(
    (id) => {
      openWebsite(id).catch((error) => notify(errorText(error)));
    },
    [notify],
  );

  return { openApp, visit };
}

// Re-detection when the window gets the focus back, at most once in FOCUS_REDETECT_MS and
// never while a dialog is open or a detection runs.
export function useFocusRedetect({ dialogRef, appsRef, isDetecting, detectAll }) {
  useEffect(() => {
    function onFocus() {
      if (dialogRef.current || isDetecting()) return;
      const now = Date.now();
      if (now - readTime("lastFocus", now) <= FOCUS_REDETECT_MS) return;
      writeJson("lastFocus", now);
      detectAll(appsRef.current);
    }
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [detectAll, isDetecting]);
}

// The sign-in state goes to the analytics page whenever it changes.
export function useAnalyticsState(user) {
  const analyticsState = useRef("");
  useEffect(() => {
    if (!inShell || user === undefined) return;
    const state = user ? "logged-in" : "guest";
    if (analyticsState.current === state) return;
    analyticsState.current = state;
    invokeCommand("sync_analytics", { state }).catch(() => {});
  }, [user]);
}

// A check that asked for the self-update dialog opens it once nothing else is open; a
// trigger that cannot open it is dropped.
export function useSelfUpdatePrompt(state) {
  const { selfTrigger, setSelfTrigger, programVersion, dialog, setDialog, openMenu, newerProgram, autoCheck } = state;
  useEffect(() => {
    if (!selfTrigger || !programVersion || dialog || openMenu) return;
    setSelfTrigger(null);
    if (newerProgram && (selfTrigger === "manual" || autoCheck)) setDialog({ kind: "self", app: null });
  }, [selfTrigger, programVersion, dialog, openMenu, newerProgram, autoCheck, setSelfTrigger]);
}
