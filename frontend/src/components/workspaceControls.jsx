// The controls that switch the Razozuz workspace's automatic organisation on or off.

import React, { useEffect, useRef, useState } from "react";
import { ChevronRight } from "lucide-react";
import { invokeCommand } from "../bridge/bridge.js";
import { useWorkspaceInfo } from "../hooks/useWorkspaceInfo.js";
import { Alert, Spinner } from "./ui.jsx";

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
