// The rules of an app's card: its main button, the items of its "..." menu and the state it
// shows.

import { displayVersion, hasVersion, isConfigurable, needsConfiguration, textOf } from "./apps.js";

// The main button of an app: the first rule that applies.
// Gives {label, icon, variant, disabled, action}; action is one of
// "details", "config", "open", "install" or null.
export function mainButtonState(app, result, nodeResult) {
  if (!result) {
    return { label: "检测中", icon: "spinner", variant: "", disabled: true, action: null };
  }
  const installed = hasVersion(result);
  if (result.error || result.configError || (!installed && !result.canInstall)) {
    return { label: "查看原因", icon: "warning", variant: "", disabled: false, action: "details" };
  }
  if (!installed && app.kind === "cli" && !nodeResult) {
    return { label: "检查环境", icon: "spinner", variant: "", disabled: true, action: null };
  }
  if (installed && app.kind === "runtime") {
    return { label: "环境详情", icon: null, variant: "", disabled: false, action: "details" };
  }
  if (installed && needsConfiguration(app.id, result)) {
    return { label: "一键配置", icon: "sliders", variant: "soft", disabled: false, action: "config" };
  }
  if (installed) {
    return { label: "打开", icon: "external", variant: "primary", disabled: false, action: "open" };
  }
  return {
    label: app.kind === "desktop" ? "官方下载" : "安装",
    icon: "download",
    variant: "primary",
    disabled: false,
    action: "install",
  };
}

// The items of an app's "..." menu, in order, each under its condition.
export function menuItems(app, result) {
  const installed = hasVersion(result);
  const config = result && result.config ? result.config : null;
  const items = [];
  if (
    installed &&
    app.kind !== "runtime" &&
    (app.kind !== "desktop" || !needsConfiguration(app.id, result))
  ) {
    items.push({ key: "open", label: "直接打开", icon: "folder", action: "open" });
  }
  if (installed && isConfigurable(app.id)) {
    items.push({
      key: "config",
      label: config && config.site ? "重新配置" : "配置应用",
      icon: "sliders",
      action: "config",
    });
  }
  items.push({ key: "details", label: "应用详情", icon: "info", action: "details" });
  items.push({
    key: "visit",
    label: installed ? "访问官网" : "浏览器下载",
    icon: "globe",
    action: "visit",
  });
  if (config && config.canRestore) {
    items.push({ key: "restore", label: "恢复上次配置", icon: "undo", action: "restore" });
  }
  return items;
}

// The state shown on a card: {text, ok, title}.
export function cardState(result) {
  const title = result ? textOf(result.warning) || textOf(result.error) : "";
  if (!result) return { text: "检测中", ok: false, title };
  if (result.error) return { text: "检测失败", ok: false, title };
  if (hasVersion(result)) return { text: displayVersion(result.version), ok: true, title };
  return { text: "未安装", ok: false, title };
}
