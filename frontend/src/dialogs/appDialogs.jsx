// The restart dialog (a desktop app picks up new settings), and the details
// and restore dialogs of one app.

import React, { useState } from "react";
import { ArrowUpRight, Check, RefreshCw } from "lucide-react";
import { AppName } from "../components/appVisuals.jsx";
import { displayVersion, siteLabels, textOf } from "../rules/apps.js";
import { errorText, invokeCommand } from "../bridge/bridge.js";
import { QuitHint } from "../components/quitHint.jsx";
import { Alert, Modal, Spinner } from "../components/ui.jsx";
import { useApp } from "../shell/appContext.js";
import { useAlive } from "../hooks/sharedHooks.js";

export const RESTORED_MESSAGE = "已恢复上一次配置。";
export const PATH_FIXED_MESSAGE = "PATH 已更新，请重新打开终端。";

export function RestartDialog({ app, running, message, tip, close, finish }) {
  const [restarting, setRestarting] = useState(false);
  const [error, setError] = useState("");
  const alive = useAlive();
  const name = app.name;
  const knownRunning = running === true;

  async function restart() {
    setRestarting(true);
    setError("");
    try {
      await invokeCommand("restart_desktop", { id: app.id });
      if (!alive.current) return;
      await finish(`${name} 已重启。${textOf(tip)}`);
    } catch (failure) {
      if (!alive.current) return;
      setError(errorText(failure));
      setRestarting(false);
    }
  }

  return (
    <Modal
      title={
        <>
          重启 <AppName app={app} />？
        </>
      }
      app={app}
      locked={restarting}
      close={close}
      footer={
        <>
          <button type="button" disabled={restarting} onClick={() => close()}>
            {knownRunning ? "稍后" : "知道了"}
          </button>
          <button type="button" className="primary" disabled={restarting} onClick={restart}>
            {restarting ? <Spinner /> : <RefreshCw />}
            <span>{restarting ? "正在重启…" : "立即重启"}</span>
          </button>
        </>
      }
    >
      <p className="success">
        <Check />
        <span>{textOf(message)}</span>
      </p>
      {restarting ? (
        <p role="status">{`正在重启 ${name}。确认应用已退出后会自动重新打开。`}</p>
      ) : (
        <p>
          {knownRunning && !error ? `${name} 正在运行。` : `如果 ${name} 正在运行，`}
          请先保存工作。点击「立即重启」后，Razozuz 会关闭并重新打开应用。
          <strong>如无法正常关闭，将强制退出，未保存的内容可能丢失。</strong>
        </p>
      )}
      {textOf(tip) ? <div className="callout">{tip}</div> : null}
      <Alert text={error} />
      {!restarting && (!knownRunning || error) ? <QuitHint app={app} /> : null}
    </Modal>
  );
}

// The details lines of a detection result: [label, value] pairs.
export function detailLines(info) {
  const result = info || {};
  const lines = [["本机版本　", textOf(result.version) ? displayVersion(result.version) : "未检测到"]];
  if (textOf(result.path)) lines.push(["路径　", result.path]);
  if (textOf(result.source) && result.source !== "none") lines.push(["安装来源　", result.source]);
  const site = result.config && textOf(result.config.site);
  if (site) lines.push(["配置站点　", siteLabels[site] || site]);
  if (textOf(result.npmVersion)) lines.push(["npm　", result.npmVersion]);
  return lines;
}

// The one action of the details or restore dialog: restoring the last
// configuration, or adding the command folder to PATH.
function useAppAction(app, restore, finish) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const alive = useAlive();

  async function act() {
    setBusy(true);
    setError("");
    try {
      if (restore) {
        await invokeCommand("restore", { id: app.id });
        if (alive.current) await finish(RESTORED_MESSAGE);
      } else {
        await invokeCommand("fix_path", { id: app.id });
        if (alive.current) await finish(PATH_FIXED_MESSAGE);
      }
    } catch (failure) {
      if (alive.current) setError(errorText(failure));
    } finally {
      if (alive.current) setBusy(false);
    }
  }

  return { busy, error, act };
}

// The details dialog, or with `restore` the restore dialog, of one app.
export function AppDetailsDialog({ app, info, close, finish, restore }) {
  const ctx = useApp();
  const { busy, error, act } = useAppAction(app, restore, finish);

  if (restore) {
    const subject = app.id.startsWith("codex") ? "Codex CLI 和 Codex App（ChatGPT）" : app.name;
    return (
      <Modal
        title="恢复上次配置"
        app={app}
        locked={busy}
        close={close}
        footer={
          <button type="button" className="primary" disabled={busy} onClick={act}>
            {busy ? <Spinner /> : null}
            <span>确认恢复</span>
          </button>
        }
      >
        <p>{`将 ${subject} 恢复到上一次配置前的状态。操作不会撤销已创建的 Key。`}</p>
        <Alert text={error} />
      </Modal>
    );
  }

  const result = info || {};
  const note = textOf(result.warning) || textOf(result.configError) || textOf(result.error);
  const footer = (
    <>
      <button type="button" className="link" onClick={() => ctx.visit(app.id)}>
        <span>前往官网</span>
        <ArrowUpRight />
      </button>
      {result.needsPath ? (
        <button type="button" className="primary" disabled={busy} onClick={act}>
          {busy ? <Spinner /> : null}
          <span>将命令目录加入 PATH</span>
        </button>
      ) : (
        <button type="button" onClick={() => close()}>
          关闭
        </button>
      )}
    </>
  );
  return (
    <Modal title={<AppName app={app} />} app={app} locked={busy} close={close} footer={footer}>
      <p>{app.description}</p>
      <div className="callout">
        {detailLines(info).map(([label, value]) => (
          <div key={label}>
            {label}
            {value}
          </div>
        ))}
      </div>
      {note ? <p className="warning">{note}</p> : null}
      <Alert text={error} />
    </Modal>
  );
}

export function RestoreDialog(props) {
  return <AppDetailsDialog {...props} restore />;
}
