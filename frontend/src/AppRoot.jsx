// The root of the page: the frame, the pages and the one open dialog. The toast
// (toast.jsx), the detection results (useDetection.js) and the start-up
// (useStartup.js) are hooks of their own; pages and dialogs reach the shared
// state through AppContext (appContext.js).

import React, { useCallback, useEffect, useMemo, useRef, useState } from "react";
import {
  ArrowUpRight,
  ChevronRight,
  CircleArrowUp,
  CircleHelp,
  Code,
  LayoutGrid,
  RefreshCw,
  Settings,
  User,
} from "lucide-react";
import {
  BUILTIN_APPS,
  isCodexFamily,
  isNewerVersion,
  modeLabels,
  relatedDesktopApp,
  updatableApps,
} from "./apps.js";
import { AppContext } from "./appContext.js";
import { AppIcon } from "./appVisuals.jsx";
import { AppsPage, EnvPage } from "./appsPages.jsx";
import {
  appVersion,
  askRunning,
  errorText,
  inShell,
  invokeCommand,
  openWebsite,
  startDragging,
  toggleMaximize,
} from "./bridge.js";
import { DIALOG_VIEWS } from "./dialogs.js";
import {
  readAuto,
  readMirror,
  readMode,
  readTime,
  readUpdate,
  readVersions,
  writeJson,
} from "./preferences.js";
import { applyPreset } from "./presets.js";
import { SettingsPage } from "./settingsPage.jsx";
import { Toast, useToast } from "./toast.jsx";
import { useUpdateCheck } from "./updateCheck.js";
import { UpdatesPage } from "./updatesPage.jsx";
import { useDetection } from "./useDetection.js";
import { useStartup } from "./useStartup.js";

export { TOAST_MS } from "./toast.jsx";
export const FOCUS_REDETECT_MS = 12000;

const PAGE_TITLES = {
  apps: "应用中心",
  env: "开发环境",
  updates: "更新管理",
  settings: "设置",
};

const CODEX_TIP = "请新建 Codex 会话，旧会话可能仍使用原来的服务。";
const WORKBUDDY_TIP = "请在 WorkBuddy 的模型列表中选择 Razozuz 自定义模型。";

// The program's version is asked for as soon as the script loads.
const versionRequest = appVersion();

// Props that make an element a window drag region.
function dragRegion() {
  return {
    "data-drag-region": "",
    onMouseDown(event) {
      if (event.button === 0 && event.target === event.currentTarget && event.detail < 2) {
        startDragging();
      }
    },
    onDoubleClick(event) {
      if (event.target === event.currentTarget) toggleMaximize();
    },
  };
}

function isMac() {
  try {
    return String(navigator.platform || navigator.userAgent || "").includes("Mac");
  } catch {
    return false;
  }
}

export function AppRoot() {
  const [initial] = useState(() => ({
    mirror: readMirror(),
    autoCheck: readAuto(),
    preference: readMode(),
    versions: readVersions(),
    update: readUpdate(),
  }));

  const [page, setPage] = useState("apps");
  const [filter, setFilter] = useState("all");
  const [dialog, setDialog] = useState(null);
  // undefined while the first answer is pending, null when nobody is signed in.
  const [user, setUser] = useState(undefined);
  const [apps, setApps] = useState(BUILTIN_APPS);
  const [mirror, setMirror] = useState(initial.mirror);
  const [autoCheck, setAutoCheck] = useState(initial.autoCheck);
  const [preference, setPreference] = useState(initial.preference);
  const [versions, setVersions] = useState(initial.versions);
  const [update, setUpdate] = useState(initial.update);
  const [pendingPreset, setPendingPreset] = useState(null);
  const [programVersion, setProgramVersion] = useState("");
  const [openMenu, setOpenMenu] = useState("");
  const { toast, notify, hideToast } = useToast();
  const { inventory, detecting, refresh, detectAll, isDetecting } = useDetection();

  const mirrorRef = useRef(mirror);
  mirrorRef.current = mirror;
  const pageRef = useRef(page);
  pageRef.current = page;
  const appsRef = useRef(apps);
  appsRef.current = apps;
  const dialogRef = useRef(dialog);
  dialogRef.current = dialog;
  const presetChosen = useRef(false);
  const mainRef = useRef(null);
  const analyticsState = useRef("");

  // Opens a dialog record. A kind without a view opens nothing (rather than
  // an empty frame) and answers false.
  const showDialog = useCallback((record) => {
    if (!Object.prototype.hasOwnProperty.call(DIALOG_VIEWS, record.kind)) return false;
    setOpenMenu("");
    setDialog(record);
    return true;
  }, []);

  const openDialog = useCallback(
    (kind, app) => showDialog({ kind, app: app || null }),
    [showDialog],
  );

  const close = useCallback(() => setDialog(null), []);

  const configure = useCallback((app) => openDialog("config", app), [openDialog]);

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

  const { checking, updateErrors, selfTrigger, setSelfTrigger, checkUpdates } = useUpdateCheck({
    inShell,
    invoke: invokeCommand,
    notify,
    mirror: () => mirrorRef.current,
    setApps: (list) => {
      appsRef.current = list;
      setApps(list);
    },
    detectAll,
    refresh,
    setVersions,
    setUpdate,
  });

  const goTo = useCallback(
    (next) => {
      if (!Object.prototype.hasOwnProperty.call(PAGE_TITLES, next)) return;
      if (next === "updates" && pageRef.current !== "updates") checkUpdates(appsRef.current, "page");
      setPage(next);
      setFilter("all");
      setOpenMenu("");
      if (mainRef.current) mainRef.current.scrollTop = 0;
    },
    [checkUpdates],
  );

  // The settings page's "检查更新": the updates page without the page check.
  const checkFromSettings = useCallback(() => {
    setPage("updates");
    checkUpdates(appsRef.current, "manual");
  }, [checkUpdates]);

  // The settings select: the user's own choice beats a later start-up preset.
  const chooseMode = useCallback((mode) => {
    presetChosen.current = true;
    setPreference(applyPreset({ mode }));
  }, []);

  const identify = useCallback((next) => setUser(next || null), []);

  // Called by a dialog once its action succeeded.
  const finish = useCallback(
    async (message) => {
      const current = dialogRef.current;
      const text = typeof message === "string" ? message : "";
      let tip = "";
      if (current && (current.kind === "config" || current.kind === "restore") && current.app) {
        const related = relatedDesktopApp(current.app, appsRef.current);
        if (isCodexFamily(current.app.id)) tip = CODEX_TIP;
        else if (current.kind === "config" && current.app.id === "workbuddy") tip = WORKBUDDY_TIP;
        if (related) {
          const running = await askRunning(related.id);
          if (running !== false) {
            setDialog({ kind: "restart", app: related, running: running === true ? true : null, message: text, tip });
            detectAll(appsRef.current);
            return;
          }
        }
      }
      setDialog(null);
      notify(text + tip);
      detectAll(appsRef.current);
    },
    [detectAll, notify],
  );

  const setKnownApps = useCallback((list) => {
    appsRef.current = list;
    setApps(list);
  }, []);

  useStartup({
    versionRequest,
    initial,
    presetChosen,
    setProgramVersion,
    setPendingPreset,
    setKnownApps,
    setUser,
    detectAll,
    notify,
    checkUpdates,
  });

  // A click anywhere or Escape closes the open "..." menu.
  useEffect(() => {
    const onClick = () => setOpenMenu("");
    const onKey = (event) => {
      if (event.key === "Escape") setOpenMenu("");
    };
    window.addEventListener("click", onClick);
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("click", onClick);
      window.removeEventListener("keydown", onKey);
    };
  }, []);

  // Re-detection when the window gets the focus back.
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

  // A waiting preset is applied as soon as no configure dialog is open.
  useEffect(() => {
    if (!pendingPreset || (dialog && dialog.kind === "config")) return;
    const mode = applyPreset(pendingPreset);
    setPreference(mode);
    setPendingPreset(null);
    notify(`默认配置方式已设为${modeLabels[mode]}${pendingPreset.apiKey ? "，已临时导入 API Key" : ""}`);
  }, [pendingPreset, dialog, notify]);

  // The sign-in state goes to the analytics page whenever it changes.
  useEffect(() => {
    if (!inShell || user === undefined) return;
    const state = user ? "logged-in" : "guest";
    if (analyticsState.current === state) return;
    analyticsState.current = state;
    invokeCommand("sync_analytics", { state }).catch(() => {});
  }, [user]);

  const newerProgram = Boolean(
    update && update.enabled && isNewerVersion(programVersion, update.version),
  );

  // A check that asked for the self-update dialog opens it once nothing else
  // is open; a trigger that cannot open it is dropped.
  useEffect(() => {
    if (!selfTrigger || !programVersion || dialog || openMenu) return;
    setSelfTrigger(null);
    if (newerProgram && (selfTrigger === "manual" || autoCheck)) setDialog({ kind: "self", app: null });
  }, [selfTrigger, programVersion, dialog, openMenu, newerProgram, autoCheck, setSelfTrigger]);

  const updateCount =
    updatableApps(apps, inventory, versions).length + (newerProgram ? 1 : 0);

  const toggleMenu = useCallback(
    (id) => setOpenMenu((current) => (current === id ? "" : id)),
    [],
  );
  const closeMenu = useCallback(() => setOpenMenu(""), []);

  const ctx = useMemo(
    () => ({
      apps,
      inventory,
      versions,
      filter,
      setFilter,
      openMenu,
      toggleMenu,
      closeMenu,
      openDialog,
      openApp,
      visit,
      mirror,
      preference,
      user,
      identify,
      notify,
      refresh,
      configure,
      update,
      programVersion,
      checking,
      updateErrors,
      checkUpdates,
      checkFromSettings,
      chooseMode,
      setMirror,
      autoCheck,
      setAutoCheck,
    }),
    [apps, inventory, versions, filter, openMenu, toggleMenu, closeMenu, openDialog, openApp, visit, mirror, preference, user, identify, notify, refresh, configure, update, programVersion, checking, updateErrors, checkUpdates, checkFromSettings, chooseMode, autoCheck],
  );

  const DialogView = dialog ? DIALOG_VIEWS[dialog.kind] : null;
  const userName = user && typeof user.name === "string" && user.name ? user.name : "";

  return (
    <AppContext.Provider value={ctx}>
      <div className={isMac() ? "shell mac" : "shell"}>
        <aside>
          <div className="brand" {...dragRegion()}>
            <AppIcon app={null} />
            <span>Razozuz</span>
          </div>
          <nav>
            <NavButton page="apps" current={page} icon={<LayoutGrid />} onClick={() => goTo("apps")} />
            <NavButton page="env" current={page} icon={<Code />} onClick={() => goTo("env")} />
            <NavButton
              page="updates"
              current={page}
              icon={<CircleArrowUp />}
              onClick={() => goTo("updates")}
              badge={updateCount > 0 ? updateCount : 0}
            />
          </nav>
          <nav className="bottom">
            <button type="button" onClick={() => openDialog("help", null)}>
              <CircleHelp />
              <span>使用帮助</span>
            </button>
            <NavButton page="settings" current={page} icon={<Settings />} onClick={() => goTo("settings")} />
          </nav>
          <button type="button" className="profile" onClick={() => openDialog("user", null)}>
            <span className="avatar">
              <User />
            </span>
            <span>{userName || "登录 Razozuz"}</span>
            <ChevronRight />
          </button>
        </aside>
        <div className="workspace">
          <header className="topbar" {...dragRegion()}>
            <strong>{PAGE_TITLES[page]}</strong>
            <button
              type="button"
              className="icon-button end"
              title="重新检测本机环境"
              aria-label="重新检测本机环境"
              disabled={detecting}
              onClick={() => detectAll(appsRef.current).then(() => notify("已重新检测本机环境"))}
            >
              <RefreshCw className={detecting ? "spin" : undefined} />
            </button>
            <span className="divider" />
            <button type="button" className="plain" onClick={() => visit("console")}>
              <span>官网控制台</span>
              <ArrowUpRight />
            </button>
          </header>
          <main ref={mainRef} onScroll={() => setOpenMenu("")}>
            <div className="content">
              {page === "env" ? (
                <EnvPage />
              ) : page === "updates" ? (
                <UpdatesPage />
              ) : page === "settings" ? (
                <SettingsPage />
              ) : (
                <AppsPage />
              )}
            </div>
          </main>
        </div>
        {DialogView ? (
          <DialogView
            {...dialog}
            info={dialog.app ? inventory[dialog.app.id] : undefined}
            close={close}
            finish={finish}
          />
        ) : null}
        <Toast text={toast} onClose={hideToast} />
      </div>
    </AppContext.Provider>
  );
}

function NavButton({ page, current, icon, onClick, badge }) {
  return (
    <button
      type="button"
      className={page === current ? "active" : undefined}
      aria-current={page === current ? "page" : undefined}
      onClick={onClick}
    >
      {icon}
      <span>{PAGE_TITLES[page]}</span>
      {badge ? <span className="count">{badge}</span> : null}
    </button>
  );
}
