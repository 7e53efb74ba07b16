// The root of the page: the frame, the pages and the one open dialog. The toast
// (hooks/useToast.js), the detection results (hooks/useDetection.js), the
// start-up (hooks/useStartup.js), the open dialog (hooks/useDialogs.js), the
// update check (hooks/useUpdateCheck.js) and the smaller state of the root
// (hooks/rootHooks.js) are hooks of their own, the frame's parts are in
// rootFrame.jsx; pages and dialogs reach the shared state through AppContext
// (appContext.js).

import React, { useCallback, useRef, useState } from "react";
import { updatableApps } from "../rules/apps.js";
import { AppContext, useAppValue } from "./appContext.js";
import { appVersion, inShell, invokeCommand } from "../bridge/bridge.js";
import { readStartPreferences } from "../rules/preferences.js";
import { OpenDialog, PageView, Sidebar, TopBar, isMac } from "./rootFrame.jsx";
import {
  useAnalyticsState,
  useAppActions,
  useFocusRedetect,
  useKnownApps,
  useMenu,
  useMenuDismiss,
  usePages,
  usePendingPreset,
  usePresets,
  useSelfUpdatePrompt,
} from "../hooks/rootHooks.js";
import { Toast } from "./toast.jsx";
import { useToast } from "../hooks/useToast.js";
import { useUpdateCheck } from "../hooks/useUpdateCheck.js";
import { hasNewerProgram } from "../rules/updates.js";
import { useDetection } from "../hooks/useDetection.js";
import { useDialogs } from "../hooks/useDialogs.js";
import { useStartup } from "../hooks/useStartup.js";

export { TOAST_MS } from "../hooks/useToast.js";
export { FOCUS_REDETECT_MS } from "../hooks/rootHooks.js";

// The program's version is asked for as soon as the script loads.
const versionRequest = appVersion();

export function AppRoot() {
  const [initial] = useState(readStartPreferences);
  // undefined while the first answer is pending, null when nobody is signed in.
  const [user, setUser] = useState(undefined);
  const { apps, appsRef, setKnownApps } = useKnownApps();
  const [mirror, setMirror] = useState(initial.mirror);
  const [autoCheck, setAutoCheck] = useState(initial.autoCheck);
  const presets = usePresets(initial.preference);
  const [versions, setVersions] = useState(initial.versions);
  const [update, setUpdate] = useState(initial.update);
  const [programVersion, setProgramVersion] = useState("");
  const { openMenu, toggleMenu, closeMenu } = useMenu();
  const { toast, notify, hideToast } = useToast();
  const { inventory, detecting, refresh, detectAll, isDetecting } = useDetection();
  const mirrorRef = useRef(mirror);
  mirrorRef.current = mirror;

  const { dialog, dialogRef, setDialog, openDialog, close, configure, finish } = useDialogs({
    appsRef,
    closeMenu,
    detectAll,
    notify,
  });
  const { openApp, visit } = useAppActions(notify, openDialog);
  const { checking, updateErrors, selfTrigger, setSelfTrigger, checkUpdates } = useUpdateCheck({
    inShell, invoke: invokeCommand, notify, mirror: () => mirrorRef.current, setApps: setKnownApps,
    detectAll, refresh, setVersions, setUpdate,
  });
  const { page, filter, setFilter, goTo, checkFromSettings, mainRef } = usePages({ appsRef, closeMenu, checkUpdates });
  const identify = useCallback((next) => setUser(next || null), []);
  const { presetChosen, setPendingPreset, preference, chooseMode } = presets;
  useStartup({
    versionRequest, initial, presetChosen, setProgramVersion, setPendingPreset, setKnownApps, setUser,
    detectAll, notify, checkUpdates,
  });
  useMenuDismiss(closeMenu);
  useFocusRedetect({ dialogRef, appsRef, isDetecting, detectAll });
  usePendingPreset(presets, dialog, notify);
  useAnalyticsState(user);

  const newerProgram = hasNewerProgram(update, programVersion);
  useSelfUpdatePrompt({
    selfTrigger, setSelfTrigger, programVersion, dialog, setDialog, openMenu, newerProgram, autoCheck,
  });
  const updateCount = updatableApps(apps, inventory, versions).length + (newerProgram ? 1 : 0);

  const ctx = useAppValue({
    apps, inventory, versions, filter, setFilter, openMenu, toggleMenu, closeMenu, openDialog, openApp,
    visit, mirror, preference, user, identify, notify, refresh, configure, update, programVersion,
    checking, updateErrors, checkUpdates, checkFromSettings, chooseMode, setMirror, autoCheck, setAutoCheck,
  });
  const userName = user && typeof user.name === "string" && user.name ? user.name : "";

  return (
    <AppContext.Provider value={ctx}>
      <div className={isMac() ? "shell mac" : "shell"}>
        <Sidebar page={page} goTo={goTo} updateCount={updateCount} userName={userName} />
        <div className="workspace">
          <TopBar
            page={page}
            detecting={detecting}
            redetect={() => detectAll(appsRef.current).then(() => notify("已重新检测本机环境"))}
          />
          <main ref={mainRef} onScroll={closeMenu}>
            <div className="content">
              <PageView page={page} />
            </div>
          </main>
        </div>
        <OpenDialog dialog={dialog} inventory={inventory} close={close} finish={finish} />
        <Toast text={toast} onClose={hideToast} dialog={dialog} />
      </div>
    </AppContext.Provider>
  );
}
