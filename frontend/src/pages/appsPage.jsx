// The apps page ("应用中心"): the welcome banner, the filters and the cards of the apps.

import React from "react";
import { Box, ChevronRight } from "lucide-react";
import { AppCard } from "../components/appCard.jsx";
import { hasVersion, passesFilter, shownApps } from "../rules/apps.js";
import { useApp } from "../shell/appContext.js";

export const FILTERS = Object.freeze([
  { value: "all", label: "全部应用" },
  { value: "cli", label: "命令行" },
  { value: "desktop", label: "桌面应用" },
  { value: "installed", label: "已安装" },
]);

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
