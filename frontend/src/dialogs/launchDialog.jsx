// The launch dialog: starts a command-line tool in a system terminal, in the
// Razozuz workspace or in a folder the user picks.

import React from "react";
import { ArrowUpRight, FolderOpen, SquareTerminal } from "lucide-react";
import { invokeCommand, pickFolder } from "../bridge/bridge.js";
import { Alert, Modal } from "../components/ui.jsx";
import { useWorkspaceInfo } from "../hooks/useWorkspaceInfo.js";

export const PICK_FOLDER_TITLE = "选择其他文件夹";

export function LaunchDialog({ app, close, finish }) {
  const { info, busy, error, run } = useWorkspaceInfo();
  const name = app.name;

  function start(inWorkspace) {
    run(async () => {
      let directory = null;
      if (!inWorkspace) {
        directory = await pickFolder(PICK_FOLDER_TITLE);
        if (!directory) return;
      }
      await invokeCommand("launch", { id: app.id, directory, workspace: inWorkspace });
      await finish(`已在系统终端启动 ${name}`);
    });
  }

  function openFiles() {
    run(() => invokeCommand("open_workspace", {}));
  }

  return (
    <Modal title={`打开 ${name}`} app={app} locked={busy} close={close}>
      <p>{`终端打开后，直接用中文告诉 ${name} 你想做什么。`}</p>
      <div className="fields launch-options">
        <button type="button" className="primary" disabled={busy || !info} onClick={() => start(true)}>
          <SquareTerminal />
          <span>直接开始使用</span>
        </button>
        <div className="workspace-location">
          <div className="row">
            <strong>Razozuz 工作区</strong>
            <button type="button" className="link end" disabled={busy || !info} onClick={openFiles}>
              <span>查看文件 </span>
              <ArrowUpRight />
            </button>
          </div>
          {info ? <small>{info.path}</small> : null}
          {info && info.enabled ? <small>AI 会按日期和任务整理文件，成品放在任务的 output 文件夹里。</small> : null}
        </div>
        <button type="button" disabled={busy} onClick={() => start(false)}>
          <FolderOpen />
          <span>选择其他文件夹</span>
        </button>
        <small>在已有文件夹中工作，请只选择你信任的位置。</small>
      </div>
      <div className="callout">试着说「帮我做一份下周工作计划，存成 Excel 表格。」</div>
      <Alert text={error} />
    </Modal>
  );
}
