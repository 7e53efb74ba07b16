// The apps page ("应用中心") and the development environment page
// ("开发环境"), and the card, buttons and menu they share with the updates
// page. They call no command themselves: everything goes through the
// callbacks of the root.

import React from "react";
import {
  AppWindow,
  Box,
  ChevronRight,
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
import {
  BUILTIN_APPS,
  displayVersion,
  hasVersion,
  isConfigurable,
  isUpdatable,
  needsConfiguration,
  passesFilter,
  shownApps,
  siteLabels,
} from "./apps.js";
import { useApp } from "./appContext.js";

export const FILTERS = Object.freeze([
  { value: "all", label: "全部应用" },
  { value: "cli", label: "命令行" },
  { value: "desktop", label: "桌面应用" },
  { value: "installed", label: "已安装" },
]);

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
  const title = result ? textOrEmpty(result.warning) || textOrEmpty(result.error) : "";
  if (!result) return { text: "检测中", ok: false, title };
  if (result.error) return { text: "检测失败", ok: false, title };
  if (hasVersion(result)) return { text: displayVersion(result.version), ok: true, title };
  return { text: "未安装", ok: false, title };
}

function textOrEmpty(value) {
  return typeof value === "string" ? value : "";
}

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
  const warning = result ? textOrEmpty(result.warning) : "";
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

function HeroArt() {
  return (
    <svg className="hero-art" viewBox="0 0 360 190" aria-hidden="true">
      <defs>
        <filter id="hero-blur" x="-50%" y="-50%" width="200%" height="200%">
          <feGaussianBlur stdDeviation="9" />
        </filter>
        <linearGradient id="hero-red" x1="0" y1="0" x2="1" y2="1">
          <stop offset="0" stopColor="#ff5a78" />
          <stop offset="1" stopColor="#f0284f" />
        </linearGradient>
      </defs>
      <path
        d="M40 150 C 90 60, 170 40, 330 70"
        fill="none"
        stroke="#f7a3b6"
        strokeWidth="2"
        strokeDasharray="5 7"
        strokeLinecap="round"
      />
      <ellipse cx="210" cy="165" rx="95" ry="14" fill="#f0284f" opacity="0.18" filter="url(#hero-blur)" />
      <g transform="rotate(-12 120 110)">
        <rect x="80" y="72" width="78" height="78" rx="20" fill="#fff6f8" />
        <path d="M108 101l-11 10 11 10M130 101l11 10-11 10" fill="none" stroke="#f37d97" strokeWidth="5" strokeLinecap="round" strokeLinejoin="round" />
      </g>
      <g transform="rotate(8 215 100)">
        <rect x="160" y="42" width="112" height="112" rx="27" fill="url(#hero-red)" />
        <path d="M190 84l18 15-18 15" fill="none" stroke="#fff" strokeWidth="8" strokeLinecap="round" strokeLinejoin="round" />
        <path d="M218 121h26" stroke="#fff" strokeWidth="8" strokeLinecap="round" />
      </g>
      <g transform="rotate(14 300 125)">
        <rect x="270" y="96" width="62" height="62" rx="17" fill="#e4dcff" />
        <circle cx="301" cy="127" r="9" fill="#fff" />
      </g>
      <path d="M70 60l3 8 8 3-8 3-3 8-3-8-8-3 8-3z" fill="#f7a3b6" />
      <path d="M300 38l2.5 6.5 6.5 2.5-6.5 2.5-2.5 6.5-2.5-6.5-6.5-2.5 6.5-2.5z" fill="#b9a4ff" />
      <path d="M155 28l2 5 5 2-5 2-2 5-2-5-5-2 5-2z" fill="#ffad5c" />
      <circle cx="345" cy="100" r="3.5" fill="#f7a3b6" />
      <circle cx="60" cy="120" r="3" fill="#b9a4ff" />
      <circle cx="250" cy="20" r="2.5" fill="#ffad5c" />
    </svg>
  );
}

export function AppsPage() {
  const ctx = useApp();
  const shown = shownApps(ctx.apps);
  const visible = shown.filter((app) => passesFilter(app, ctx.filter, ctx.inventory));
  const installedCount = shown.filter((app) => hasVersion(ctx.inventory[app.id])).length;
  return (
    <>
      <section className="hero">
        <h1>开启 AI 编程之旅</h1>
        <p>一键安装和配置你喜欢的 AI 工具</p>
        <button type="button" onClick={() => ctx.openDialog("help", null)}>
          <span>新手指南</span>
          <ChevronRight />
        </button>
        <HeroArt />
      </section>
      <div className="filters" role="group" aria-label="筛选应用">
        {FILTERS.map((filter) => (
          <button
            type="button"
            key={filter.value}
            className={ctx.filter === filter.value ? "selected" : undefined}
            aria-pressed={ctx.filter === filter.value}
            onClick={() => ctx.setFilter(filter.value)}
          >
            {filter.label}
            {filter.value === "installed" ? <span>{installedCount}</span> : null}
          </button>
        ))}
      </div>
      {visible.length > 0 ? (
        <div className="grid">
          {visible.map((app) => (
            <AppCard key={app.id} app={app} />
          ))}
        </div>
      ) : (
        <div className="box empty">
          <Box />
          <p>还没有安装应用</p>
          <button type="button" onClick={() => ctx.setFilter("all")}>
            浏览全部应用
          </button>
        </div>
      )}
    </>
  );
}

export function EnvPage() {
  const ctx = useApp();
  const node =
    ctx.apps.find((app) => app.id === "node") || BUILTIN_APPS.find((app) => app.id === "node");
  const result = ctx.inventory.node;
  const cliApps = shownApps(ctx.apps).filter((app) => app.kind === "cli");
  const warning = result ? textOrEmpty(result.warning) : "";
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
