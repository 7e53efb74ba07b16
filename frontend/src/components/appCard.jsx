// The card of an app, and the buttons and menu it shares with the development environment
// and updates pages. They call no command themselves: everything goes through the callbacks
// of the root.

import React from "react";
import {
  AppWindow,
  Download,
  Ellipsis,
  ExternalLink,
  FolderOpen,
  Globe,
  Info,
  LoaderCircle,
  SlidersHorizontal,
  SquareTerminal,
  TriangleAlert,
  Undo2,
} from "lucide-react";
import { AppIcon, AppName } from "./appVisuals.jsx";
import { displayVersion, hasVersion, isUpdatable, siteLabels, textOf } from "../rules/apps.js";
import { cardState, mainButtonState, menuItems } from "../rules/appCard.js";
import { useApp } from "../shell/appContext.js";

const ICONS = {
  spinner: () => <LoaderCircle className="spin" />,
  warning: () => <TriangleAlert />,
  sliders: () => <SlidersHorizontal />,
  download: () => <Download />,
  external: () => <ExternalLink />,
  folder: () => <FolderOpen />,
  info: () => <Info />,
  globe: () => <Globe />,
  undo: () => <Undo2 />,
};

function icon(name) {
  const draw = name ? ICONS[name] : null;
  return draw ? draw() : null;
}

// Runs what a button or menu item stands for.
function perform(action, app, ctx) {
  switch (action) {
    case "details":
      ctx.openDialog("details", app);
      break;
    case "config":
      ctx.openDialog("config", app);
      break;
    case "install":
      ctx.openDialog("install", app);
      break;
    case "restore":
      ctx.openDialog("restore", app);
      break;
    case "open":
      ctx.openApp(app);
      break;
    case "visit":
      ctx.visit(app.id);
      break;
    default:
      break;
  }
}

export function MainButton({ app }) {
  const ctx = useApp();
  const state = mainButtonState(app, ctx.inventory[app.id], ctx.inventory.node);
  const label = <span>{state.label}</span>;
  return (
    <button
      type="button"
      className={state.variant || undefined}
      disabled={state.disabled}
      onClick={state.action ? () => perform(state.action, app, ctx) : undefined}
    >
      {state.icon === "external" ? (
        <>
          {label}
          {icon("external")}
        </>
      ) : (
        <>
          {icon(state.icon)}
          {label}
        </>
      )}
    </button>
  );
}

export function UpdateButton({ app }) {
  const ctx = useApp();
  const result = ctx.inventory[app.id];
  if (result && result.canInstall) {
    return (
      <button type="button" className="soft" onClick={() => ctx.openDialog("install", app)}>
        <Download />
        <span>更新</span>
      </button>
    );
  }
  return (
    <button type="button" onClick={() => ctx.openDialog("details", app)}>
      <span>原渠道更新</span>
    </button>
  );
}

export function AppMenu({ app }) {
  const ctx = useApp();
  const open = ctx.openMenu === app.id;
  const items = menuItems(app, ctx.inventory[app.id]);
  return (
    <div className="more">
      <button
        type="button"
        className="icon-button"
        aria-label={`${app.name} 更多操作`}
        aria-expanded={open}
        aria-haspopup="menu"
        onClick={(event) => {
          event.stopPropagation();
          ctx.toggleMenu(app.id);
        }}
      >
        <Ellipsis />
      </button>
      {open ? (
        <div className="popup" role="menu">
          {items.map((item) => (
            <button
              type="button"
              role="menuitem"
              key={item.key}
              onClick={() => {
                ctx.closeMenu();
                perform(item.action, app, ctx);
              }}
            >
              {icon(item.icon)}
              <span>{item.label}</span>
              {item.action === "visit" ? <ExternalLink /> : null}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

export function AppCard({ app }) {
  const ctx = useApp();
  const result = ctx.inventory[app.id];
  const state = cardState(result);
  const installed = hasVersion(result);
  const site = installed && result.config ? result.config.site : null;
  const warning = result ? textOf(result.warning) : "";
  const latest = ctx.versions[app.id];
  const showUpdate = isUpdatable(app, ctx.inventory, ctx.versions) && result && result.canInstall;
  return (
    <article className={ctx.openMenu === app.id ? "card on" : "card"} data-app={app.id}>
      <div className="cardhead">
        <AppIcon app={app} />
        <div>
          <h3>
            <AppName app={app} />
          </h3>
          <small>
            <span>{app.vendor}</span>
            <span className="dot-sep">·</span>
            {app.kind === "cli" ? <SquareTerminal /> : <AppWindow />}
            <span>{app.kind === "cli" ? " 命令行" : " 桌面应用"}</span>
          </small>
        </div>
        <AppMenu app={app} />
      </div>
      <p>{app.description}</p>
      <div className="actions">
        <div className="status">
          <span className={state.ok ? "state ok" : "state"} title={state.title || undefined}>
            {state.text}
          </span>
          {site ? (
            <span className="site" title="当前配置站点">
              {siteLabels[site] || site}
            </span>
          ) : null}
          {warning ? (
            <button
              type="button"
              className="link warning"
              title={warning}
              aria-label="环境提示"
              onClick={() => ctx.openDialog("details", app)}
            >
              <TriangleAlert />
            </button>
          ) : null}
        </div>
        {showUpdate ? (
          <button
            type="button"
            className="link"
            title={`新版本 ${displayVersion(latest)}`}
            onClick={() => ctx.openDialog("install", app)}
          >
            更新
          </button>
        ) : null}
        <MainButton app={app} />
      </div>
    </article>
  );
}
