// The rules of the install dialog that do not need the page: what is fixed
// when it opens, which view it shows, reading a progress payload, the hint
// under the bar, the elapsed text, the labels of the start button, the done
// view's line and when a poll counts as a success.

import { hasVersion, nodeFits, textOf } from "./apps.js";

export const FIRST_POLL_MS = 1800;
export const NEXT_POLL_MS = 2600;

export const CONFIRMING_STAGE = "正在确认安装结果";
export const UNCONFIRMED_MESSAGE = "未能确认安装结果，请重新检测。";

// The text the page reads the platform from ("Win32", "Linux x86_64", ...).
export function platformText() {
  try {
    return String(navigator.platform || navigator.userAgent || "");
  } catch {
    return "";
  }
}

export function isWindows(platform = platformText()) {
  return String(platform).startsWith("Win");
}

// Whether `install` of `id` answers with the app already in place instead of an opened
// installer: outside Windows the program unpacks the Node.js runtime itself.
export function unpacksRuntime(id, platform = platformText()) {
  return id === "node" && !isWindows(platform);
}

// What the dialog keeps from the moment it opens: the app's kind, whether
// Node.js must come first, and the version found then (an update when there
// is one).
export function installFacts(app, inventory) {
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
}

// The view shown: "done", "quitting" (a started copy is being closed),
// "running" (a job), "waiting" (for an opened installer) or "start".
export function installView({ done, quitting, running, waitingFor }) {
  if (done) return "done";
  if (quitting) return "quitting";
  if (running) return "running";
  if (waitingFor) return "waiting";
  return "start";
}

// What a progress payload says, for an app (`cli` tells whether the dialog's
// app is a command-line tool). `jobId` is the id of the job that runs, for the
// moment before its first payload arrives.
export function readProgress(progress, cli, jobId = null) {
  const stage = progress ? textOf(progress.stage) : "";
  const phase = progress ? progress.phase : null;
  const id = progress && typeof progress.id === "string" ? progress.id : jobId;
  const verifying = stage.includes("校验") || stage.includes("验证");
  const switching = stage.includes("切换命令");
  const fetching = stage.includes("获取") || stage.includes("备用下载源");
  const installerJob = !cli || id === "node";
  const opening = phase === "opening";
  const inspecting = phase === "inspecting";
  const installerCheck = installerJob && verifying && !opening;
  let percent = null;
  if (!installerCheck && progress && typeof progress.percent === "number" && Number.isFinite(progress.percent)) {
    percent = Math.min(100, Math.max(0, progress.percent));
  }
  return { stage, jobId: id, verifying, switching, fetching, installerJob, opening, inspecting, installerCheck, percent };
}

// What the hints say of an installer job's package: one the system's installer
// opens, or (outside Windows) the Node.js runtime the program unpacks itself.
const PACKAGE_HINTS = {
  installer: {
    check: "正在检查安装包完整性和发布者，验证通过后会打开系统安装程序。",
    pending: "下载完成后会校验安装包，再打开系统安装程序。",
  },
  runtime: {
    opening: "正在解压到当前用户目录，并设置 node 和 npm 命令。",
    check: "正在校验安装包完整性，通过后会解压到当前用户目录。",
    pending: "下载完成后会校验安装包，再解压到当前用户目录。",
  },
};

// The hint under the progress bar: the first rule that applies. Only an
// installer job speaks of a package; npm's download is npm's own.
export function progressHint(reading, confirming, platform = platformText()) {
  if (confirming) return "正在检测命令版本。";
  const runtime = unpacksRuntime(reading.jobId, platform);
  const pkg = runtime ? PACKAGE_HINTS.runtime : PACKAGE_HINTS.installer;
  if (reading.opening) {
    if (isWindows(platform)) return "Windows 可能仍在检查文件安全性，请留意系统提示。";
    return runtime ? pkg.opening : "请留意系统安装提示。";
  }
  if (reading.inspecting) return "正在确认应用是否已安装或正在运行。";
  if (reading.switching) return "新版本已通过检查，正在安全切换命令入口。";
  if (reading.installerCheck) return pkg.check;
  if (reading.verifying) return "正在确认安装的命令版本，确认后才会完成切换。";
  if (reading.fetching) return "正在查询版本和可用下载源。";
  if (reading.installerJob) return pkg.pending;
  return "npm 正在下载依赖并安装，完成后会验证命令版本。";
}

// The start view's callout when Node.js must come first: on Windows its
// installer opens, elsewhere the program unpacks the runtime for this user.
export function nodeFirstText(name, platform = platformText()) {
  const how = unpacksRuntime("node", platform)
    ? "将先下载 Node.js 官方发布包，校验后解压到当前用户目录，完成后继续安装 "
    : "将先打开系统安装程序，完成后继续安装 ";
  return `检测到缺少兼容的 Node.js 或 npm。${how}${name}。`;
}

// The start view's line on what an install of the runtime or a desktop app does.
export function packagePlanText(id, platform = platformText()) {
  if (unpacksRuntime(id, platform)) {
    return "下载 Node.js 官方发布包，校验完整性后解压到当前用户目录。Node.js 可供其他项目使用。";
  }
  if (id === "codex-app") {
    return "将下载官方完整安装包，校验完整性和发布者后打开安装程序。 安装包较大，耗时取决于网络和系统校验速度。请按系统提示安装 ChatGPT。";
  }
  const after = id === "node" ? "Node.js 可供其他项目使用。" : "应用的后续更新由原厂提供。";
  return `下载官方安装包，校验完整性和发布者后打开安装程序。${after}`;
}

export function elapsedText(seconds) {
  const whole = Math.max(0, Math.floor(seconds));
  if (whole < 60) return `${whole} 秒`;
  return `${Math.floor(whole / 60)} 分 ${whole % 60} 秒`;
}

// The status line above the progress bar.
export function runningStatus(reading, cancelling) {
  return cancelling && !reading.opening ? "正在取消，请稍候…" : reading.stage || "正在准备安装…";
}

// The cancel button's label while a job runs (`unpacking`: the opening phase of a runtime the
// program unpacks itself, where nothing is opened).
export function cancelLabel({ opening, confirming, cancelling, unpacking = false }) {
  if (opening) return unpacking ? "正在解压…" : "正在打开…";
  if (confirming) return "正在确认…";
  if (cancelling) return "正在取消…";
  return "取消";
}

// The start view's main button.
export function startLabel({ error, needsNode, updateMode, cli }) {
  if (error) return "重试";
  if (needsNode) return "安装 Node.js 并继续";
  if (updateMode) return "确认更新";
  return cli ? "开始安装" : "开始下载";
}

// The done view's line under the version: the detection's warning, else what
// is left to do.
export function doneLine(current, { name, desktop, needsSetup }) {
  const warning = textOf(current && current.warning);
  if (warning) return warning;
  if (needsSetup) return `请先登录 Razozuz 或填写 API Key 完成配置，再打开 ${name}。`;
  if (desktop && current && current.config && current.config.site) return "已识别到现有配置，可以直接使用。";
  return "版本检测通过，可继续使用。";
}

// Whether a poll's detection shows the awaited installer has done its work.
export function pollSucceeds(awaited, result, app, startVersion) {
  if (!result) return false;
  if (awaited === "node" && app.kind === "cli") return nodeFits(result, app);
  if (awaited === "node" && app.id === "node") {
    if (!textOf(result.npmVersion) || !hasVersion(result)) return false;
    return !startVersion || result.version !== startVersion;
  }
  return hasVersion(result);
}

// The version sent with an install: the latest known one only for the app
// itself and only when it was looked up with the source chosen now.
export function installVersion(id, app, source, mirrorSetting, latest) {
  if (id !== app.id || source !== mirrorSetting) return null;
  return typeof latest === "string" && latest !== "" ? latest : null;
}
