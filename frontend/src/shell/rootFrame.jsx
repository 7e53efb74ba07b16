// The frame of the page around the current page: the sidebar with the pages, help and
// the profile, the top bar, and the view of the open dialog.

import React from "react";
import {
  ArrowUpRight,
  ChevronRight,
  CircleArrowUp,
  CircleHelp,
  Code,
  LayoutGrid,
  RefreshCw,
  Settings,
  User,
} from "lucide-react";
import { useApp } from "./appContext.js";
import { AppIcon } from "../components/appVisuals.jsx";
import { AppsPage } from "../pages/appsPage.jsx";
import { EnvPage } from "../pages/envPage.jsx";
import { startDragging, toggleMaximize } from "../bridge/bridge.js";
import { DIALOG_VIEWS } from "../dialogs/dialogViews.js";
import { SettingsPage } from "../pages/settingsPage.jsx";
import { UpdatesPage } from "../pages/updatesPage.jsx";

export const PAGE_TITLES = {
  apps: "应用中心",
  env: "开发环境",
  updates: "更新管理",
  settings: "设置",
};

// Props that make an element a window drag region.
function dragRegion() {
  return {
    "data-drag-region": "",
    onMouseDown(event) {
      if (event.button === 0 && event.target === event.currentTarget && event.detail < 2) {
        startDragging();
      }
    },
    onDoubleClick(event) {
      if (event.target === event.currentTarget) toggleMaximize();
    },
  };
}

export function isMac() {
  try {
    return String(navigator.platform || navigator.userAgent || "").includes("Mac");
  } catch {
    return false;
  }
}

// `updateCount` is the badge of the updates page, `userName` the signed-in user's name or "".
export function Sidebar({ page, goTo, updateCount, userName }) {
  const { openDialog } = useApp();
  return (
    <aside>
      <div className="brand" {...dragRegion()}>
        <AppIcon app={null} />
        <span>Razozuz</span>
      </div>
      <nav>
        <NavButton page="apps" current={page} icon={<LayoutGrid />} onClick={() => goTo("apps")} />
        <NavButton page="env" current={page} icon={<Code />} onClick={() => goTo("env")} />
        <NavButton
          page="updates"
          current={page}
          icon={<CircleArrowUp />}
          onClick={() => goTo("updates")}
          badge={updateCount > 0 ? updateCount : 0}
        />
      </nav>
      <nav className="bottom">
        <button type="button" onClick={() => openDialog("help", null)}>
          <CircleHelp />
          <span>使用帮助</span>
        </button>
        <NavButton page="settings" current={page} icon={<Settings />} onClick={() => goTo("settings")} />
      </nav>
      <button type="button" className="profile" onClick={() => openDialog("user", null)}>
        <span className="avatar">
          <User />
        </span>
        <span>{userName || "登录 Razozuz"}</span>
        <ChevronRight />
      </button>
    </aside>
  );
}

function NavButton({ page, current, icon, onClick, badge }) {
  return (
    <button
      type="button"
      className={page === current ? "active" : undefined}
      aria-current={page === current ? "page" : undefined}
      onClick={onClick}
    >
      {icon}
      <span>{PAGE_TITLES[page]}</span>
      {badge ? <span className="count">{badge}</span> : null}
    </button>
  );
}

// `redetect()` runs the whole detection again.
export function TopBar({ page, detecting, redetect }) {
  const { visit } = useApp();
  return (
    <header className="topbar" {...dragRegion()}>
      <strong>{PAGE_TITLES[page]}</strong>
      <button
        type="button"
        className="icon-button end"
        title="重新检测本机环境"
        aria-label="重新检测本机环境"
        disabled={detecting}
        onClick={redetect}
      >
        <RefreshCw className={detecting ? "spin" : undefined} />
      </button>
      <span className="divider" />
      <button type="button" className="plain" onClick={() => visit("console")}>
        <span>官网控制台</span>
        <ArrowUpRight />
      </button>
    </header>
  );
}

export function PageView({ page }) {
  if (page === "env") return <EnvPage />;
  if (page === "updates") return <UpdatesPage />;
  if (page === "settings") return <SettingsPage />;
  return <AppsPage />;
}

// The view of the open dialog, if any, with the detection result of its app.
export function OpenDialog({ dialog, inventory, close, finish }) {
  const DialogView = dialog ? DIALOG_VIEWS[dialog.kind] : null;
  if (!DialogView) return null;
  return (
    <DialogView {...dialog} info={dialog.app ? inventory[dialog.app.id] : undefined} close={close} finish={finish} />
  );
}
