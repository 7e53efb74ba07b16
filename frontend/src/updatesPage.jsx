// The updates page ("更新管理") and the self-update dialog.

import React, { useEffect, useState } from "react";
import { ArrowUpRight, RefreshCw } from "lucide-react";
import { displayVersion, hasVersion, isNewerVersion, isUpdatable, updatableApps } from "./apps.js";
import { AppIcon, AppName } from "./appVisuals.jsx";
import { MainButton, UpdateButton } from "./appsPages.jsx";
import { errorText, inShell, invokeCommand } from "./bridge.js";
import { writeText } from "./preferences.js";
import { Alert, Modal, Spinner } from "./ui.jsx";
import { useApp } from "./appContext.js";
import { useProgramEvent } from "./hooks.js";

export function hasNewerProgram(update, programVersion) {
  return Boolean(update && update.enabled && isNewerVersion(programVersion, update.version));
}

// The state shown in the program row.
export function programState(update, programVersion, checking) {
  if (update) {
    if (hasNewerProgram(update, programVersion)) return `新版本 ${displayVersion(update.version)}`;
    return update.enabled ? "已是最新版本" : "当前构建未启用在线更新";
  }
  return checking ? "正在检查更新" : "尚未检查更新";
}

// The version line of an app row after its detected version.
export function appVersionTail(app, inventory, versions) {
  if (isUpdatable(app, inventory, versions)) return ` → ${displayVersion(versions[app.id])}`;
  if (app.kind === "desktop") return " · 应用内更新";
  if (versions && Object.prototype.hasOwnProperty.call(versions, app.id)) return " · 无可用更新";
  return " · 暂无版本信息";
}

export function UpdatesPage() {
  const ctx = useApp();
  const newer = hasNewerProgram(ctx.update, ctx.programVersion);
  const count = updatableApps(ctx.apps, ctx.inventory, ctx.versions).length + (newer ? 1 : 0);
  const rows = ctx.apps.filter((app) => hasVersion(ctx.inventory[app.id]));
  return (
    <>
      <div className="row">
        <h1>更新管理</h1>
        <button
          type="button"
          className="end"
          disabled={ctx.checking}
          onClick={() => ctx.checkUpdates(ctx.apps, "manual")}
        >
          <RefreshCw className={ctx.checking ? "spin" : undefined} />
          <span>检查更新</span>
        </button>
      </div>
      <p>{`可更新 ${count} 项。桌面应用由各自的官方渠道提供更新。`}</p>
      <Alert text={ctx.updateErrors} />
      <div className="box list" role="list">
        <div className="row" role="listitem" data-app="self">
          <AppIcon app={null} />
          <div>
            <h3>Razozuz</h3>
            <small>{`${displayVersion(ctx.programVersion) || ""} · ${programState(ctx.update, ctx.programVersion, ctx.checking)}`}</small>
          </div>
          {newer ? (
            <div className="end actions">
              <button
                type="button"
                className="primary"
                disabled={ctx.checking}
                onClick={() => ctx.openDialog("self", null)}
              >
                查看更新
              </button>
            </div>
          ) : null}
        </div>
        {rows.map((app) => (
          <div className="row" role="listitem" data-app={app.id} key={app.id}>
            <AppIcon app={app} />
            <div>
              <h3>
                <AppName app={app} />
              </h3>
              <small>
                {displayVersion(ctx.inventory[app.id].version)}
                {appVersionTail(app, ctx.inventory, ctx.versions)}
              </small>
            </div>
            {isUpdatable(app, ctx.inventory, ctx.versions) || app.kind === "desktop" ? (
              <div className="end actions">
                {isUpdatable(app, ctx.inventory, ctx.versions) ? (
                  <UpdateButton app={app} />
                ) : (
                  <MainButton app={app} />
                )}
              </div>
            ) : null}
          </div>
        ))}
      </div>
    </>
  );
}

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
