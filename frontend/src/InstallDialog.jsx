// The install dialog: installs, updates or downloads one app and follows the
// job to a verified end. Command-line tools are confirmed by a fresh
// detection; an opened installer (a desktop app or Node.js) is followed by
// polling the detection until the app shows up.

import React, { useCallback, useEffect, useRef, useState } from "react";
import { ArrowUpRight, Check, Download } from "lucide-react";
import { AppName } from "./appVisuals.jsx";
import { displayVersion, hasVersion, isConfigurable, needsConfiguration, nodeFits } from "./apps.js";
import { errorText, inShell, invokeCommand, subscribe } from "./bridge.js";
import {
  CONFIRMING_STAGE,
  FIRST_POLL_MS,
  NEXT_POLL_MS,
  UNCONFIRMED_MESSAGE,
  cancelLabel,
  elapsedText,
  installVersion,
  pollSucceeds,
  progressHint,
  readProgress,
  startLabel,
} from "./install.js";
import { QuitHint } from "./quitHint.jsx";
import { Alert, Modal, Spinner } from "./ui.jsx";
import { useApp } from "./appContext.js";

function textOf(value) {
  return typeof value === "string" ? value : "";
}

export function InstallDialog({ app, close, finish }) {
  const ctx = useApp();
  const { inventory, refresh } = ctx;
  const mirrorSetting = Boolean(ctx.mirror);
  const latest = ctx.versions ? ctx.versions[app.id] : undefined;
  const name = app.name;
  const shownName = app.alias || app.name;

  // Fixed when the dialog opens.
  const [fixed] = useState(() => {
    const cli = app.kind === "cli";
    const startResult = inventory[app.id];
    const startVersion = hasVersion(startResult) ? startResult.version : null;
    return {
      cli,
      desktop: app.kind === "desktop",
      needsNode: cli && !nodeFits(inventory.node, app),
      startVersion,
      updateMode: Boolean(startVersion),
    };
  });
  const { cli, desktop, needsNode, startVersion, updateMode } = fixed;
  const current = inventory[app.id];
  const needsSetup = desktop && needsConfiguration(app.id, current);

  const [running, setRunning] = useState(false);
  const [source, setSource] = useState(mirrorSetting);
  const [error, setError] = useState("");
  const [waitingFor, setWaitingFor] = useState("");
  const [done, setDone] = useState(false);
  const [quitting, setQuitting] = useState(false);
  const [unpinned, setUnpinned] = useState(false);
  const [quitDone, setQuitDone] = useState(false);
  const [progress, setProgress] = useState(null);
  const [cancelling, setCancelling] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const [elapsed, setElapsed] = useState(0);
  const [fixingPath, setFixingPath] = useState(false);

  // The job whose progress events are kept; none between jobs.
  const currentJob = useRef(null);
  // False once the dialog is gone: late answers change nothing.
  const alive = useRef(true);
  const elapsedTimer = useRef(null);
  const sourceRef = useRef(source);
  sourceRef.current = source;
  const refreshRef = useRef(refresh);
  refreshRef.current = refresh;

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      currentJob.current = null;
      clearInterval(elapsedTimer.current);
    };
  }, []);

  // Progress of the current job, for the dialog's lifetime.
  useEffect(() => {
    let unlisten = null;
    let gone = false;
    subscribe("download-progress", (payload) => {
      if (!alive.current || !payload || typeof payload !== "object") return;
      if (currentJob.current === null || payload.id !== currentJob.current) return;
      setProgress(payload);
    }).then(
      (stop) => {
        if (gone) stop();
        else unlisten = stop;
      },
      () => {},
    );
    return () => {
      gone = true;
      if (unlisten) unlisten();
    };
  }, []);

  const startElapsed = useCallback(() => {
    clearInterval(elapsedTimer.current);
    const began = Date.now();
    setElapsed(0);
    elapsedTimer.current = setInterval(() => {
      setElapsed(Math.floor((Date.now() - began) / 1000));
    }, 1000);
  }, []);

  const stopElapsed = useCallback(() => {
    clearInterval(elapsedTimer.current);
    elapsedTimer.current = null;
  }, []);

  const startJob = useCallback(
    async (id) => {
      currentJob.current = id;
      setRunning(true);
      setError("");
      setProgress(null);
      setCancelling(false);
      setConfirming(false);
      startElapsed();
      try {
        const chosen = sourceRef.current;
        await invokeCommand("install", {
          id,
          mirror: chosen,
          version: installVersion(id, app, chosen, mirrorSetting, latest),
        });
        if (!alive.current) return;
        if (id === "node" || !cli) {
          setWaitingFor(id);
        } else {
          currentJob.current = null;
          setConfirming(true);
          setProgress({ id, stage: CONFIRMING_STAGE });
          const result = await refreshRef.current(app.id);
          if (!alive.current) return;
          if (!hasVersion(result)) {
            throw textOf(result && result.warning) || UNCONFIRMED_MESSAGE;
          }
          setDone(true);
        }
      } catch (failure) {
        if (alive.current) setError(errorText(failure));
      } finally {
        stopElapsed();
        if (alive.current) {
          currentJob.current = null;
          setConfirming(false);
          setRunning(false);
        }
      }
    },
    [app, cli, latest, mirrorSetting, startElapsed, stopElapsed],
  );

  // What follows a successful poll.
  const afterInstaller = useCallback(
    async (awaited) => {
      if (desktop && !updateMode && awaited === app.id) {
        setQuitting(true);
        try {
          const closed = await invokeCommand("quit_after_install", { id: app.id });
          if (!alive.current) return;
          if (closed === true) {
            setQuitDone(true);
            await refreshRef.current(app.id);
            if (!alive.current) return;
          }
        } catch (failure) {
          if (!alive.current) return;
          setError(`未能退出 ${name}。${errorText(failure)}`);
        }
        setQuitting(false);
      }
      setWaitingFor("");
      if (awaited === "node" && app.id !== "node") startJob(app.id);
      else setDone(true);
    },
    [app.id, desktop, name, startJob, updateMode],
  );

  const afterInstallerRef = useRef(afterInstaller);
  afterInstallerRef.current = afterInstaller;

  // Polling while an opened installer is awaited and nothing runs.
  useEffect(() => {
    if (!waitingFor || running || quitting) return undefined;
    const awaited = waitingFor;
    let stopped = false;
    let timer = null;
    async function poll() {
      timer = null;
      const result = await refreshRef.current(awaited).catch(() => null);
      if (stopped || !alive.current) return;
      if (pollSucceeds(awaited, result, app, startVersion)) {
        stopped = true;
        afterInstallerRef.current(awaited);
        return;
      }
      timer = setTimeout(poll, NEXT_POLL_MS);
    }
    timer = setTimeout(poll, FIRST_POLL_MS);
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [waitingFor, running, quitting, app, startVersion]);

  // The window stays on top while a first desktop install is being closed
  // (until the user releases it) and in the done view. The calls run one
  // after another.
  const pinned = desktop && (done || (quitting && !unpinned));
  const pinChain = useRef(Promise.resolve());
  useEffect(() => {
    if (!pinned || !inShell) return undefined;
    const send = (active) => {
      pinChain.current = pinChain.current
        .then(() => invokeCommand("install_guide", { active }))
        .catch(() => {});
    };
    send(true);
    return () => send(false);
  }, [pinned]);

  function cancel() {
    setCancelling(true);
    invokeCommand("cancel_install", {}).catch((failure) => {
      if (alive.current) setError(errorText(failure));
    });
  }

  async function fixPath() {
    setFixingPath(true);
    setError("");
    try {
      await invokeCommand("fix_path", {});
      if (!alive.current) return;
      await refreshRef.current(app.id);
    } catch (failure) {
      if (alive.current) setError(errorText(failure));
    } finally {
      if (alive.current) setFixingPath(false);
    }
  }

  const desktopNotice =
    desktop && !updateMode ? (
      <p>
        {`请保留此窗口，安装完成后 Razozuz 会回到前台。若勾选了「安装后启动」， Razozuz 会关闭自动打开的 ${name}，必要时会强制退出。请先别在应用中开始工作。`}
        {needsSetup ? "请先完成配置再打开应用。" : ""}
      </p>
    ) : null;

  const title = (
    <>
      {updateMode ? "更新 " : cli ? "安装 " : "下载 "}
      <AppName app={app} />
    </>
  );

  let body;
  let footer = null;
  if (done) {
    const warning = textOf(current && current.warning);
    let line;
    if (warning) line = warning;
    else if (needsSetup) line = `请先登录 Razozuz 或填写 API Key 完成配置，再打开 ${name}。`;
    else if (desktop && current && current.config && current.config.site) line = "已识别到现有配置，可以直接使用。";
    else line = "版本检测通过，可继续使用。";
    const configure = isConfigurable(app.id) ? ctx.configure : null;
    body = (
      <>
        <p className="success">
          <Check />
          <span>{`已完成${updateMode ? "更新" : "安装"} ${displayVersion(current && current.version) || ""}`}</span>
        </p>
        <p>
          {quitDone ? `已退出自动启动的 ${name}。` : ""}
          {line}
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
    footer = (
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
  } else if (quitting) {
    body = (
      <div className="callout inline" role="status">
        <Spinner />
        <span>{`正在检查 ${name} 是否自动启动。若应用未能正常退出，将强制退出。`}</span>
      </div>
    );
    footer = unpinned ? null : (
      <button type="button" onClick={() => setUnpinned(true)}>
        暂时取消置顶
      </button>
    );
  } else if (running) {
    const reading = readProgress(progress, cli);
    const percent = reading.percent;
    const status = cancelling && !reading.opening ? "正在取消，请稍候…" : reading.stage || "正在准备安装…";
    body = (
      <>
        <p role="status">{status}</p>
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
          <button
            type="button"
            className="end"
            disabled={cancelling || confirming || reading.opening}
            onClick={cancel}
          >
            {cancelLabel({ opening: reading.opening, confirming, cancelling })}
          </button>
        </div>
        <Alert text={error} />
      </>
    );
  } else if (waitingFor) {
    const awaitedResult = inventory[waitingFor];
    const awaitedError = textOf(awaitedResult && awaitedResult.error);
    body = (
      <>
        <p>{`已打开 ${waitingFor === "node" ? "Node.js" : shownName} 安装程序。请按系统提示完成安装。`}</p>
        {desktopNotice}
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
    footer = (
      <>
        <button type="button" onClick={() => setWaitingFor("")}>
          重新下载
        </button>
        <button type="button" onClick={() => close()}>
          稍后检测
        </button>
      </>
    );
  } else {
    const nodeResult = inventory.node;
    const nodeBlocked = needsNode && Boolean(nodeResult) && nodeResult.canInstall === false;
    let plan;
    if (cli) {
      plan = (
        <p>
          将使用 npm 安装到本机。安装后可直接在终端输入 <code>{app.bin || app.id}</code>。不会更改全局 npm 下载源。
        </p>
      );
    } else if (app.id === "codex-app") {
      plan = (
        <p>
          将下载官方完整安装包，校验完整性和发布者后打开安装程序。 安装包较大，耗时取决于网络和系统校验速度。请按系统提示安装 ChatGPT。
        </p>
      );
    } else {
      plan = (
        <p>
          下载官方安装包，校验完整性和发布者后打开安装程序。
          {app.id === "node" ? "Node.js 可供其他项目使用。" : "应用的后续更新由原厂提供。"}
        </p>
      );
    }
    body = (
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
            {`检测到缺少兼容的 Node.js 或 npm。将先打开系统安装程序，完成后继续安装 ${name}。`}
          </div>
        ) : null}
        {plan}
        {desktopNotice}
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
        {nodeBlocked ? (
          <small>{textOf(nodeResult.warning) || "请先用本机的版本管理器更新 Node.js。"}</small>
        ) : null}
      </>
    );
    footer = (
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

  return (
    <Modal title={title} app={app} locked={running || quitting} close={close} footer={footer}>
      {body}
    </Modal>
  );
}
