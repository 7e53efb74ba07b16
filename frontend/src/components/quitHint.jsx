// How to quit a desktop app that keeps running in the notification area;
// shown on Windows only.

import React from "react";
import { isWindows } from "../rules/install.js";

export function QuitHint({ app, platform }) {
  if (!app || !isWindows(platform)) return null;
  return (
    <div className="callout">
      {`如果应用仍在运行，请先保存工作。点击任务栏右下角的 ∧，右键点击 ${app.alias || app.name} 图标，选择「退出」。只点窗口的 × 可能会让应用留在后台。`}
    </div>
  );
}
