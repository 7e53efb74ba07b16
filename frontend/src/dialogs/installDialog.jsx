// The install dialog: installs, updates or downloads one app and follows the
// job to a verified end. Command-line tools are confirmed by a fresh
// detection; an opened installer (a desktop app or Node.js) is followed by
// polling the detection until the app shows up. The job, the wait and the
// pinned window are hooks (hooks/useInstallJob.js), the views components
// (installViews.jsx), the rules plain functions (rules/install.js).

import React, { useState } from "react";
import { AppName } from "../components/appVisuals.jsx";
import { needsConfiguration } from "../rules/apps.js";
import { installFacts, installView } from "../rules/install.js";
import {
  DesktopNotice,
  DoneFooter,
  DoneView,
  QuittingFooter,
  QuittingView,
  RunningView,
  StartFooter,
  StartView,
  WaitingFooter,
  WaitingView,
} from "./installViews.jsx";
import { Modal } from "../components/ui.jsx";
import { useApp } from "../shell/appContext.js";
import { useInstallJob, useInstallerWait, usePinnedWindow } from "../hooks/useInstallJob.js";

export function InstallDialog({ app, close, finish }) {
  const ctx = useApp();
  const { inventory, refresh } = ctx;
  const mirrorSetting = Boolean(ctx.mirror);
  const latest = ctx.versions ? ctx.versions[app.id] : undefined;
  const name = app.name;

  // Fixed when the dialog opens.
  const [fixed] = useState(() => installFacts(app, inventory));
  const { cli, desktop, needsNode, startVersion, updateMode } = fixed;
  const current = inventory[app.id];
  const needsSetup = desktop && needsConfiguration(app.id, current);

  const [source, setSource] = useState(mirrorSetting);
  const job = useInstallJob({ app, cli, latest, mirrorSetting, source, refresh, startVersion });
  const wait = useInstallerWait({ app, job, desktop, updateMode, startVersion });

  // The window stays on top while a first desktop install is being closed
  // (until the user releases it) and in the done view.
  usePinnedWindow(desktop && (job.done || (wait.quitting && !wait.unpinned)));

  // What the views show of the app and its detection.
  const facts = {
    ...fixed,
    app,
    name,
    shownName: app.alias || app.name,
    latest,
    current,
    needsSetup,
    notice: desktop && !updateMode ? <DesktopNotice name={name} needsSetup={needsSetup} /> : null,
  };
  const title = (
    <>
      {updateMode ? "更新 " : cli ? "安装 " : "下载 "}
      <AppName app={app} />
    </>
  );

  let body;
  let footer = null;
  switch (installView({ done: job.done, quitting: wait.quitting, running: job.running, waitingFor: job.waitingFor })) {
    case "done":
      body = <DoneView facts={facts} job={job} quitDone={wait.quitDone} />;
      footer = <DoneFooter facts={facts} finish={finish} />;
      break;
    case "quitting":
      body = <QuittingView name={name} />;
      footer = wait.unpinned ? null : <QuittingFooter release={wait.release} />;
      break;
    case "running":
      body = <RunningView cli={cli} job={job} />;
      break;
    case "waiting":
      body = <WaitingView facts={facts} waitingFor={job.waitingFor} error={job.error} />;
      footer = <WaitingFooter retry={() => job.setWaitingFor("")} close={close} />;
      break;
    default: {
      const nodeResult = inventory.node;
      const nodeBlocked = needsNode && Boolean(nodeResult) && nodeResult.canInstall === false;
      const start = { facts, error: job.error, nodeBlocked };
      body = <StartView {...start} source={source} setSource={setSource} />;
      footer = <StartFooter {...start} startJob={job.startJob} />;
    }
  }

  return (
    <Modal title={title} app={app} locked={job.running || wait.quitting} close={close} footer={footer}>
      {body}
    </Modal>
  );
}
