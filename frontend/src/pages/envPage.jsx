// The development environment page ("开发环境"): Node.js and the command-line tools.

import React from "react";
import { AppIcon } from "../components/appVisuals.jsx";
import { AppCard, AppMenu, MainButton, UpdateButton } from "../components/appCard.jsx";
import { BUILTIN_APPS, displayVersion, hasVersion, isUpdatable, shownApps, textOf } from "../rules/apps.js";
import { useApp } from "../shell/appContext.js";

export function EnvPage() {
  const ctx = useApp();
  const node =
    ctx.apps.find((app) => app.id === "node") || BUILTIN_APPS.find((app) => app.id === "node");
  const result = ctx.inventory.node;
  const cliApps = shownApps(ctx.apps).filter((app) => app.kind === "cli");
  const warning = result ? textOf(result.warning) : "";
  const updatable = isUpdatable(node, ctx.inventory, ctx.versions);
  return (
    <>
      <h1>开发环境</h1>
      <p>安装命令行工具时会自动检查所需的运行环境。</p>
      <section className="box" data-app="node">
        <div className="row">
          <AppIcon app={node} />
          <div>
            <h3>
              Node.js <em>LTS</em>
            </h3>
            <p>{node.description}</p>
          </div>
          <div className="end actions">
            {updatable ? <UpdateButton app={node} /> : null}
            <MainButton app={node} />
            <AppMenu app={node} />
          </div>
        </div>
        <div className="line">
          <span>Node.js 版本</span>
          <small>{hasVersion(result) ? displayVersion(result.version) : "未检测到"}</small>
        </div>
        <div className="line">
          <span>npm 版本</span>
          <small>
            {result && typeof result.npmVersion === "string" && result.npmVersion
              ? displayVersion(result.npmVersion)
              : "未检测到"}
          </small>
        </div>
        <div className="line">
          <span>安装路径</span>
          <small>{result && typeof result.path === "string" && result.path ? result.path : "—"}</small>
        </div>
        {warning ? <div className="callout">{warning}</div> : null}
      </section>
      <h2>命令行工具</h2>
      <div className="grid">
        {cliApps.map((app) => (
          <AppCard key={app.id} app={app} />
        ))}
      </div>
    </>
  );
}
