// The rules of the updates page: whether a newer program is published, and the lines shown
// for the program and for each app.

import { displayVersion, isNewerVersion, isUpdatable } from "./apps.js";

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
