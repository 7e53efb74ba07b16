// The install dialog's state machines: the job (an install command, its
// progress events, the confirming detection), the wait for an opened installer
// (polling the detection, then closing a copy the installer started) and the
// window pinned on top meanwhile. Late answers after the dialog is gone change
// nothing.

import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, inShell, invokeCommand } from "../bridge/bridge.js";
import {
  CONFIRMING_STAGE,
  FIRST_POLL_MS,
  NEXT_POLL_MS,
  UNCONFIRMED_MESSAGE,
  installVersion,
  pollSucceeds,
  unpacksRuntime,
} from "../rules/install.js";
import { textOf } from "../rules/apps.js";
import { useAlive, useProgramEvent } from "./sharedHooks.js";

// Seconds since `start()`, counted each second until `stop()` or unmount.
function useElapsed() {
  const [elapsed, setElapsed] = useState(0);
  const timer = useRef(null);

  useEffect(() => () => clearInterval(timer.current), []);

  const start = useCallback(() => {
    clearInterval(timer.current);
    const began = Date.now();
    setElapsed(0);
    timer.current = setInterval(() => {
      setElapsed(Math.floor((Date.now() - began) / 1000));
    }, 1000);
  }, []);

  const stop = useCallback(() => {
    clearInterval(timer.current);
    timer.current = null;
  }, []);

  return { elapsed, start, stop };
}

// The progress events of the job in `currentJob` (none between jobs), kept
// while `alive`.
function useJobProgress(alive) {
  const [progress, setProgress] = useState(null);
  const currentJob = useRef(null);
  useEffect(() => () => {
    currentJob.current = null;
  }, []);
  useProgramEvent("download-progress", (payload) => {
    if (!alive.current || !payload || typeof payload !== "object") return;
    if (currentJob.current === null || payload.id !== currentJob.current) return;
    setProgress(payload);
  });
  return { progress, setProgress, currentJob };
}

// The done view's "将命令目录加入 PATH".
function usePathFix(app, alive, refreshRef, setError) {
  const [fixingPath, setFixingPath] = useState(false);
  async function fixPath() {
    setFixingPath(true);
    setError("");
    try {
      await invokeCommand("fix_path", {});
      if (!alive.current) return;
      await refreshRef.current(app.id);
    } catch (failure) {
      if (alive.current) setError(errorText(failure));
    } finally {
      if (alive.current) setFixingPath(false);
    }
  }
  return { fixingPath, fixPath };
}

// The job: `startJob(id)` installs `id` (the app, or Node.js before it) with the
// source chosen now. A command-line tool is confirmed by a fresh detection; an
// installer's id becomes `waitingFor`. A Node.js runtime the program unpacked
// itself (outside Windows) is confirmed the same way as a tool.
export function useInstallJob({ app, cli, latest, mirrorSetting, source, refresh, startVersion }) {
  const [running, setRunning] = useState(false);
  const [jobId, setJobId] = useState(null);
  const [error, setError] = useState("");
  const [waitingFor, setWaitingFor] = useState("");
  const [done, setDone] = useState(false);
  const [cancelling, setCancelling] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const { elapsed, start: startElapsed, stop: stopElapsed } = useElapsed();
  const alive = useAlive();
  const { progress, setProgress, currentJob } = useJobProgress(alive);
  const sourceRef = useRef(source);
  sourceRef.current = source;
  const refreshRef = useRef(refresh);
  refreshRef.current = refresh;

  const startJob = useCallback(
    async (id) => {
      let following = null;
      currentJob.current = id;
      setJobId(id);
      setRunning(true);
      setError("");
      setProgress(null);
      setCancelling(false);
      setConfirming(false);
      startElapsed();
      try {
        const chosen = sourceRef.current;
        await invokeCommand("install", {
          id,
          mirror: chosen,
          version: installVersion(id, app, chosen, mirrorSetting, latest),
        });
        if (!alive.current) return;
        if ((id === "node" || !cli) && !unpacksRuntime(id)) {
          setWaitingFor(id);
        } else {
          // A tool, or a runtime already unpacked: nothing is left to wait for, a fresh
          // detection confirms it by the rule of a poll.
          currentJob.current = null;
          setConfirming(true);
          setProgress({ id, stage: CONFIRMING_STAGE });
          const result = await refreshRef.current(id);
          if (!alive.current) return;
          if (!pollSucceeds(id, result, app, startVersion)) {
            throw textOf(result && result.warning) || UNCONFIRMED_MESSAGE;
          }
          if (id === app.id) setDone(true);
          else following = app.id;
        }
      } catch (failure) {
        if (alive.current) setError(errorText(failure));
      } finally {
        stopElapsed();
        if (alive.current) {
          currentJob.current = null;
          setConfirming(false);
          setRunning(false);
        }
      }
      if (following && alive.current) startJob(following);
    },
    [app, cli, latest, mirrorSetting, startElapsed, stopElapsed, startVersion],
  );

  function cancel() {
    setCancelling(true);
    invokeCommand("cancel_install", {}).catch((failure) => {
      if (alive.current) setError(errorText(failure));
    });
  }

  const { fixingPath, fixPath } = usePathFix(app, alive, refreshRef, setError);
  return {
    running, jobId, error, setError, waitingFor, setWaitingFor, done, setDone, progress, cancelling, confirming,
    elapsed, fixingPath, fixPath, startJob, cancel, alive, refreshRef,
  };
}

// The wait for an opened installer: polls the detection while nothing runs.
// After a first desktop install the copy the installer started is closed
// (`quitting`, `quitDone`); after Node.js the app's own job starts.
export function useInstallerWait({ app, job, desktop, updateMode, startVersion }) {
  const [quitting, setQuitting] = useState(false);
  const [unpinned, setUnpinned] = useState(false);
  const [quitDone, setQuitDone] = useState(false);
  const { alive, refreshRef, setError, setWaitingFor, setDone, startJob, waitingFor, running } = job;
  const name = app.name;

  // What follows a successful poll.
  const afterInstaller = useCallback(
    async (awaited) => {
      if (desktop && !updateMode && awaited === app.id) {
        setQuitting(true);
        try {
          const closed = await invokeCommand("quit_after_install", { id: app.id });
          if (!alive.current) return;
          if (closed === true) {
            setQuitDone(true);
            await refreshRef.current(app.id);
            if (!alive.current) return;
          }
        } catch (failure) {
          if (!alive.current) return;
          setError(`未能退出 ${name}。${errorText(failure)}`);
        }
        setQuitting(false);
      }
      setWaitingFor("");
      if (awaited === "node" && app.id !== "node") startJob(app.id);
      else setDone(true);
    },
    [app.id, desktop, name, startJob, updateMode],
  );

  const afterInstallerRef = useRef(afterInstaller);
  afterInstallerRef.current = afterInstaller;

  // Polling while an opened installer is awaited and nothing runs.
  useEffect(() => {
    if (!waitingFor || running || quitting) return undefined;
    const awaited = waitingFor;
    let stopped = false;
    let timer = null;
    async function poll() {
      timer = null;
      const result = await refreshRef.current(awaited).catch(() => null);
      if (stopped || !alive.current) return;
      if (pollSucceeds(awaited, result, app, startVersion)) {
        stopped = true;
        afterInstallerRef.current(awaited);
        return;
      }
      timer = setTimeout(poll, NEXT_POLL_MS);
    }
    timer = setTimeout(poll, FIRST_POLL_MS);
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [waitingFor, running, quitting, app, startVersion]);

  return { quitting, unpinned, release: () => setUnpinned(true), quitDone };
}

// Keeps the window on top while `pinned`; the calls run one after another.
export function usePinnedWindow(pinned) {
  const pinChain = useRef(Promise.resolve());
  useEffect(() => {
    if (!pinned || !inShell) return undefined;
    const send = (active) => {
      pinChain.current = pinChain.current
        .then(() => invokeCommand("install_guide", { active }))
        .catch(() => {});
    };
    send(true);
    return () => send(false);
  }, [pinned]);
}
