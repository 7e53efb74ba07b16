// The self-update dialog: the published version's notes, and its download and install.

import React, { useEffect, useState } from "react";
import { ArrowUpRight } from "lucide-react";
import { displayVersion } from "../rules/apps.js";
import { errorText, inShell, invokeCommand } from "../bridge/bridge.js";
import { writeText } from "../rules/preferences.js";
import { Alert, Modal, Spinner } from "../components/ui.jsx";
import { useApp } from "../shell/appContext.js";
import { useProgramEvent } from "../hooks/sharedHooks.js";

// The self-update's own state: updating, the last progress event of the
// "self" job and the error; `install(version)` starts the update.
function useSelfUpdate() {
  const [updating, setUpdating] = useState(false);
  const [progress, setProgress] = useState(null);
  const [error, setError] = useState("");

  useEffect(() => setError(""), []);
  useProgramEvent(
    "download-progress",
    (payload) => {
      if (payload && typeof payload === "object" && payload.id === "self") setProgress(payload);
    },
    inShell,
  );

  async function install(version) {
    setUpdating(true);
    setError("");
    setProgress(null);
    try {
      await invokeCommand("update_self", { version });
    } catch (failure) {
      setError(errorText(failure));
      setUpdating(false);
    }
  }

  return { updating, progress, error, install };
}

function SelfUpdateProgress({ progress }) {
  const percent = progress && Number.isFinite(progress.percent) ? progress.percent : null;
  const stage = progress && typeof progress.stage === "string" && progress.stage ? progress.stage : "正在确认更新版本…";
  return (
    <>
      <div className="row">
        <span>{stage}</span>
        {percent !== null ? <small className="end">{`${Math.round(percent)}%`}</small> : null}
      </div>
      {percent !== null ? (
        <progress aria-label="更新进度" max={100} value={percent} />
      ) : (
        <progress aria-label="更新进度" max={100} />
      )}
    </>
  );
}

export function SelfUpdateDialog({ update, programVersion, close, visit }) {
  const { updating, progress, error, install } = useSelfUpdate();

  if (!update || !update.version) return null;

  return (
    <Modal
      title={`发现新版 Razozuz ${displayVersion(update.version)}`}
      locked={updating}
      close={close}
      footer={
        <>
          <button
            type="button"
            className="link"
            disabled={updating}
            onClick={() => {
              writeText("skippedUpdate", update.version);
              close();
            }}
          >
            跳过此版本
          </button>
          <button type="button" disabled={updating} onClick={close}>
            稍后
          </button>
          <button type="button" className="primary" disabled={updating} onClick={() => install(update.version)}>
            {updating ? <Spinner /> : null}
            <span>{updating ? "正在更新…" : "下载并安装"}</span>
          </button>
        </>
      }
    >
      {update.notes ? <p className="notes">{update.notes}</p> : null}
      <p>{`当前版本 ${displayVersion(programVersion) || ""}。下载完成后，Razozuz 会自动安装并重启。`}</p>
      {updating ? <SelfUpdateProgress progress={progress} /> : null}
      <Alert text={error} />
      {error ? (
        <button type="button" className="link self-download" onClick={() => visit("home")}>
          <span>前往官网下载</span>
          <ArrowUpRight />
        </button>
      ) : null}
    </Modal>
  );
}

// The dialog view of the root for the kind "self".
export function SelfUpdateDialogView({ close }) {
  const ctx = useApp();
  return (
    <SelfUpdateDialog update={ctx.update} programVersion={ctx.programVersion} close={close} visit={ctx.visit} />
  );
}
