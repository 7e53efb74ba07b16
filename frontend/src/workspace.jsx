// The Razozuz workspace as the page sees it: its state (`useWorkspaceInfo`),
// and the controls that switch its automatic organisation on or off. The
// launch dialog and the settings page each keep their own state.

import React, { useCallback, useEffect, useRef, useState } from "react";
import { ChevronRight } from "lucide-react";
import { errorText, invokeCommand } from "./bridge.js";
import { Alert, Spinner } from "./ui.jsx";

function workspaceAnswer(answer) {
  if (!answer || typeof answer !== "object") return { path: "", enabled: false };
  return { path: typeof answer.path === "string" ? answer.path : "", enabled: answer.enabled === true };
}

// {info (null while pending), busy, error, run(action), setEnabled(value)}.
// Asks `workspace_info` once, when it is created.
export function useWorkspaceInfo() {
  const [info, setInfo] = useState(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const alive = useRef(true);
  const infoRef = useRef(info);
  infoRef.current = info;

  useEffect(() => {
    alive.current = true;
    invokeCommand("workspace_info", {}).then(
      (answer) => {
        if (alive.current) setInfo(workspaceAnswer(answer));
      },
      (failure) => {
        if (alive.current) setError(errorText(failure));
      },
    );
    return () => {
      alive.current = false;
    };
  }, []);

  // Runs an action with the state busy; its failure becomes the error. An
  // error of the first answer stays until that answer has arrived.
  const run = useCallback(async (action) => {
    setBusy(true);
    if (infoRef.current) setError("");
    try {
      await action();
    } catch (failure) {
      if (alive.current) setError(errorText(failure));
    } finally {
      if (alive.current) setBusy(false);
    }
  }, []);

  const setEnabled = useCallback((enabled) => {
    setInfo((previous) => (previous ? { ...previous, enabled } : previous));
  }, []);

  return { info, busy, error, run, setEnabled };
}

// The "高级设置" block of the settings list.
export function WorkspaceControls() {
  const workspace = useWorkspaceInfo();
  const { info, busy, error, run, setEnabled } = workspace;
  const ref = useRef(null);
  const [open, setOpen] = useState(false);

  useEffect(() => {
    if (open && ref.current && typeof ref.current.scrollIntoView === "function") {
      ref.current.scrollIntoView({ block: "nearest" });
    }
  }, [open, error]);

  function toggle() {
    const next = !(info && info.enabled);
    run(async () => {
      await invokeCommand("set_workspace_enabled", { enabled: next });
      setEnabled(next);
    });
  }

  return (
    <details className="advanced" ref={ref} onToggle={(event) => setOpen(event.currentTarget.open)}>
      <summary>
        高级设置 <ChevronRight />
      </summary>
      <div className="row">
        <div>
          <h3>工作区自动整理</h3>
          <small>让 AI 按日期和任务整理文件与成果，仅在 Razozuz 工作区生效。</small>
        </div>
        <div className="end">
          {info ? (
            <button
              type="button"
              role="switch"
              aria-label="工作区自动整理"
              aria-checked={info.enabled}
              className={info.enabled ? "toggle checked" : "toggle"}
              disabled={busy}
              onClick={toggle}
            >
              <i />
            </button>
          ) : error ? null : (
            <Spinner />
          )}
        </div>
      </div>
      <Alert text={error} />
    </details>
  );
}
