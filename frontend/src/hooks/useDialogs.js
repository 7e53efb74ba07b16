// The root's one open dialog: opening a kind that has a view, closing, and what follows a
// dialog whose action succeeded (a restart offer for a running desktop app, or a toast).

import { useCallback, useRef, useState } from "react";
import { isCodexFamily, relatedDesktopApp } from "../rules/apps.js";
import { askRunning } from "../bridge/bridge.js";
import { DIALOG_VIEWS } from "../dialogs/dialogViews.js";

const CODEX_TIP = "请新建 Codex 会话，旧会话可能仍使用原来的服务。";
const WORKBUDDY_TIP = "请在 WorkBuddy 的模型列表中选择 Razozuz 自定义模型。";

// `appsRef` holds the known apps, `closeMenu()` closes the open "..." menu.
export function useDialogs({ appsRef, closeMenu, detectAll, notify }) {
  const [dialog, setDialog] = useState(null);
  const dialogRef = useRef(dialog);
  dialogRef.current = dialog;

  // Opens a dialog record. A kind without a view opens nothing (rather than
  // an empty frame) and answers false.
  const showDialog = useCallback((record) => {
    if (!Object.prototype.hasOwnProperty.call(DIALOG_VIEWS, record.kind)) return false;
    closeMenu();
    setDialog(record);
    return true;
  }, []);

  const openDialog = useCallback((kind, app) => showDialog({ kind, app: app || null }), [showDialog]);

  const close = useCallback(() => setDialog(null), []);

  const configure = useCallback((app) => openDialog("config", app), [openDialog]);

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

  return { dialog, dialogRef, setDialog, openDialog, close, configure, finish };
}
