// The install dialog's views, one body (and footer) per step: the start, a
// running job, the wait for an opened installer, closing a started copy, and
// the done view. `facts` is what the dialog knows of the app (installDialog.jsx),
// `job` the state of useInstallJob.

import React from "react";
import { ArrowUpRight, Check, Download } from "lucide-react";
import { displayVersion, isConfigurable, textOf } from "../rules/apps.js";
import {
  cancelLabel,
  doneLine,
  elapsedText,
  nodeFirstText,
  packagePlanText,
  progressHint,
  readProgress,
  runningStatus,
  startLabel,
  unpacksRuntime,
} from "../rules/install.js";
import { QuitHint } from "../components/quitHint.jsx";
import { Alert, Spinner } from "../components/ui.jsx";
import { useApp } from "../shell/appContext.js";

// What a first desktop install asks of the user while its installer runs.
export function DesktopNotice({ name, needsSetup }) {
  return (
    <p>
      {`请保留此窗口，安装完成后 Razozuz 会回到前台。若勾选了「安装后启动」， Razozuz 会关闭自动打开的 ${name}，必要时会强制退出。请先别在应用中开始工作。`}
      {needsSetup ? "请先完成配置再打开应用。" : ""}
    </p>
  );
}

function StartPlan({ app, cli }) {
  if (cli) {
    return (
      <p>
        将使用 npm 安装到本机。安装后可直接在终端输入 <code>{app.bin || app.id}</code>。不会更改全局 npm 下载源。
      </p>
    );
  }
  return <p>{packagePlanText(app.id)}</p>;
}

export function StartView({ facts, source, setSource, error, nodeBlocked }) {
  const { app, cli, desktop, updateMode, startVersion, latest, shownName, name, needsNode, notice } = facts;
  const nodeResult = useApp().inventory.node;
  return (
    <>
      {updateMode ? (
        <p>
          {`当前 ${displayVersion(startVersion)} → ${latest ? displayVersion(latest) : "最新版本"}。`}
          {cli ? "无需关闭当前会话，下次启动时会使用新版本。" : `请先关闭正在使用的 ${shownName}。`}
        </p>
      ) : null}
      {needsNode ? (
        <div className="callout">
          <strong>先安装 Node.js LTS</strong>
          <br />
          {nodeFirstText(name)}
        </div>
      ) : null}
      <StartPlan app={app} cli={cli} />
      {notice}
      {!desktop ? (
        <label>
          下载来源
          <select
            value={source ? "mirror" : "official"}
            onChange={(event) => setSource(event.target.value === "mirror")}
          >
            <option value="mirror">国内镜像 · npmmirror</option>
            <option value="official">官方源</option>
          </select>
        </label>
      ) : null}
      <Alert text={error} />
      {nodeBlocked ? <small>{textOf(nodeResult.warning) || "请先用本机的版本管理器更新 Node.js。"}</small> : null}
    </>
  );
}

export function StartFooter({ facts, error, nodeBlocked, startJob }) {
  const { app, cli, updateMode, needsNode } = facts;
  const ctx = useApp();
  return (
    <>
      <button type="button" className="link" onClick={() => ctx.visit(needsNode ? "node" : app.id)}>
        <span>浏览器下载</span>
        <ArrowUpRight />
      </button>
      <button
        type="button"
        className="primary"
        disabled={nodeBlocked}
        onClick={() => startJob(needsNode ? "node" : app.id)}
      >
        <Download />
        <span>{startLabel({ error, needsNode, updateMode, cli })}</span>
      </button>
    </>
  );
}

export function RunningView({ cli, job }) {
  const { progress, jobId, cancelling, confirming, elapsed, cancel, error } = job;
  const reading = readProgress(progress, cli, jobId);
  const percent = reading.percent;
  return (
    <>
      <p role="status">{runningStatus(reading, cancelling)}</p>
      <div
        className={percent === null ? "install-progress indeterminate" : "install-progress"}
        role="progressbar"
        aria-label={percent === null ? "正在处理" : "下载进度"}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={percent === null ? undefined : percent}
      >
        <i style={percent === null ? undefined : { width: `${percent}%` }} />
      </div>
      <p>{progressHint(reading, confirming)}</p>
      <div className="row">
        <small>
          {percent === null ? "" : `下载进度 ${Math.floor(percent)}% · `}
          {`累计用时 ${elapsedText(elapsed)}`}
        </small>
        <button type="button" className="end" disabled={cancelling || confirming || reading.opening} onClick={cancel}>
          {cancelLabel({ opening: reading.opening, confirming, cancelling, unpacking: unpacksRuntime(reading.jobId) })}
        </button>
      </div>
      <Alert text={error} />
    </>
  );
}

export function WaitingView({ facts, waitingFor, error }) {
  const { app, shownName, name, notice } = facts;
  const awaitedResult = useApp().inventory[waitingFor];
  const awaitedError = textOf(awaitedResult && awaitedResult.error);
  return (
    <>
      <p>{`已打开 ${waitingFor === "node" ? "Node.js" : shownName} 安装程序。请按系统提示完成安装。`}</p>
      {notice}
      <Alert text={awaitedError} />
      <div className="callout inline" role="status">
        <Spinner />
        <span>
          {awaitedError ? "将自动重试检测" : "正在检测安装结果"}
          {waitingFor !== app.id ? `，检测通过将继续安装 ${name}` : ""}…
        </span>
      </div>
      <Alert text={error} />
    </>
  );
}

export function WaitingFooter({ retry, close }) {
  return (
    <>
      <button type="button" onClick={retry}>
        重新下载
      </button>
      <button type="button" onClick={() => close()}>
        稍后检测
      </button>
    </>
  );
}

export function QuittingView({ name }) {
  return (
    <div className="callout inline" role="status">
      <Spinner />
      <span>{`正在检查 ${name} 是否自动启动。若应用未能正常退出，将强制退出。`}</span>
    </div>
  );
}

export function QuittingFooter({ release }) {
  return (
    <button type="button" onClick={release}>
      暂时取消置顶
    </button>
  );
}

export function DoneView({ facts, job, quitDone }) {
  const { app, name, desktop, updateMode, needsSetup, current } = facts;
  const { fixingPath, fixPath, error } = job;
  return (
    <>
      <p className="success">
        <Check />
        <span>{`已完成${updateMode ? "更新" : "安装"} ${displayVersion(current && current.version) || ""}`}</span>
      </p>
      <p>
        {quitDone ? `已退出自动启动的 ${name}。` : ""}
        {doneLine(current, { name, desktop, needsSetup })}
      </p>
      {current && current.needsPath ? (
        <button type="button" className="wide" disabled={fixingPath} onClick={fixPath}>
          将命令目录加入 PATH
        </button>
      ) : null}
      <Alert text={error} />
      {desktop && error ? <QuitHint app={app} /> : null}
    </>
  );
}

export function DoneFooter({ facts, finish }) {
  const { app, desktop, updateMode, needsSetup } = facts;
  const ctx = useApp();
  const configure = isConfigurable(app.id) ? ctx.configure : null;
  return (
    <>
      <button type="button" onClick={() => finish("已刷新本机状态")}>
        {needsSetup ? "稍后配置" : "完成"}
      </button>
      {configure && !updateMode && (!desktop || needsSetup) ? (
        <button type="button" className="primary" onClick={() => configure(app)}>
          继续配置
        </button>
      ) : null}
    </>
  );
}
