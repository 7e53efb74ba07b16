// The updates page ("更新管理"): the program and every installed app with its version.

import React from "react";
import { RefreshCw } from "lucide-react";
import { displayVersion, hasVersion, isUpdatable, updatableApps } from "../rules/apps.js";
import { appVersionTail, hasNewerProgram, programState } from "../rules/updates.js";
import { AppIcon, AppName } from "../components/appVisuals.jsx";
import { MainButton, UpdateButton } from "../components/appCard.jsx";
import { Alert } from "../components/ui.jsx";
import { useApp } from "../shell/appContext.js";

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
