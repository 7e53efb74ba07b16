// The workspace controls ("高级设置") shown at the end of the settings list.
// The settings page renders whatever component it is given for them; until the
// shared workspace controls are connected it shows this small version, which
// reads and switches the workspace's automatic organisation itself.

import React, { useEffect, useRef, useState } from "react";
import { ChevronRight } from "lucide-react";
import { errorText, invokeCommand } from "./bridge.js";
import { Alert, Spinner } from "./ui.jsx";

export function WorkspaceSettings() {
  const [info, setInfo] = useState(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [open, setOpen] = useState(false);
  const ref = useRef(null);

  useEffect(() => {
    let gone = false;
    invokeCommand("workspace_info", {}).then(
      (answer) => {
        if (!gone && answer && typeof answer === "object") setInfo(answer);
      },
      (failure) => {
        if (!gone) setError(errorText(failure));
      },
    );
    return () => {
      gone = true;
    };
  }, []);

  useEffect(() => {
    if (open && ref.current && typeof ref.current.scrollIntoView === "function") {
      ref.current.scrollIntoView({ block: "nearest" });
    }
  }, [open, error]);

  async function toggle() {
    if (!info) return;
    const enabled = !info.enabled;
    setBusy(true);
    setError("");
    try {
      await invokeCommand("set_workspace_enabled", { enabled });
      setInfo((previous) => ({ ...previous, enabled }));
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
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
        <div className="end actions">
          {info ? (
            <button
              type="button"
              role="switch"
              aria-label="工作区自动整理"
              aria-checked={Boolean(info.enabled)}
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
