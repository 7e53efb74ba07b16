// The settings page ("设置"): account, default configuration mode, download
// source, automatic update checks, temporary API keys, the program's version
// and the workspace controls.

import React from "react";
import { displayVersion, modeLabels } from "../rules/apps.js";
import { MODES, clearTemporaryKeys, writeJson } from "../rules/preferences.js";
import { WorkspaceControls } from "../components/workspaceControls.jsx";
import { useApp } from "../shell/appContext.js";

function SettingRow({ heading, note, children }) {
  return (
    <div className="row" role="listitem">
      <div>
        <h3>{heading}</h3>
        <small>{note}</small>
      </div>
      <div className="end actions">{children}</div>
    </div>
  );
}

// ctx: user, openDialog, preference, chooseMode(mode), mirror, setMirror(bool),
// autoCheck, setAutoCheck(bool), notify, programVersion, checking,
// checkFromSettings().
export function SettingsPage() {
  const ctx = useApp();
  const name = ctx.user && typeof ctx.user.name === "string" ? ctx.user.name : "";
  return (
    <>
      <h1>设置</h1>
      <div className="box list settings" role="list">
        <SettingRow heading="账号" note={ctx.user ? name : "未登录，仍可通过 API Key 配置工具"}>
          <button type="button" onClick={() => ctx.openDialog("user", null)}>
            {ctx.user ? "管理账号" : "登录 Razozuz"}
          </button>
        </SettingRow>
        <SettingRow heading="默认配置方式" note="打开应用配置时优先显示，仍可在配置页切换">
          <select
            aria-label="默认配置方式"
            value={ctx.preference}
            onChange={(event) => ctx.chooseMode(event.target.value)}
          >
            {MODES.map((mode) => (
              <option key={mode} value={mode}>
                {modeLabels[mode]}
              </option>
            ))}
          </select>
        </SettingRow>
        <SettingRow heading="下载来源" note="仅对本应用安装 Node.js 和 npm 工具生效">
          <select
            aria-label="下载来源"
            value={ctx.mirror ? "mirror" : "official"}
            onChange={(event) => {
              const mirror = event.target.value === "mirror";
              ctx.setMirror(mirror);
              writeJson("mirror", mirror);
            }}
          >
            <option value="mirror">国内镜像 · npmmirror</option>
            <option value="official">官方源</option>
          </select>
        </SettingRow>
        <SettingRow
          heading="自动检查更新"
          note="启动时检查 Razozuz，每天检查一次应用目录和工具版本。 打开「更新管理」时始终检查。下载前由你确认。"
        >
          <button
            type="button"
            role="switch"
            aria-label="自动检查更新"
            aria-checked={Boolean(ctx.autoCheck)}
            className={ctx.autoCheck ? "toggle checked" : "toggle"}
            onClick={() => {
              const next = !ctx.autoCheck;
              ctx.setAutoCheck(next);
              writeJson("auto", next);
            }}
          >
            <i />
          </button>
        </SettingRow>
        <SettingRow heading="临时 API Key" note="退出客户端时自动清除，不影响应用已写入的配置">
          <button
            type="button"
            onClick={() => {
              clearTemporaryKeys();
              ctx.notify("已清除本次临时密钥");
            }}
          >
            立即清除
          </button>
        </SettingRow>
        <SettingRow heading="Razozuz Desktop" note={displayVersion(ctx.programVersion) || ""}>
          <button type="button" disabled={ctx.checking} onClick={() => ctx.checkFromSettings()}>
            检查更新
          </button>
        </SettingRow>
        <WorkspaceControls />
      </div>
    </>
  );
}
