// The Razozuz workspace as the page sees it. The launch dialog and the settings page each
// keep their own state.

import { useCallback, useEffect, useRef, useState } from "react";
import { errorText, invokeCommand } from "../bridge/bridge.js";

function workspaceAnswer(answer) {
  if (!answer || typeof answer !== "object") return { path: "", enabled: false };
  return { path: typeof answer.path === "string" ? answer.path : "", enabled: answer.enabled === true };
}

// {info (null while pending), busy, error, run(action), setEnabled(value)}.
// Asks `workspace_info` once, when it is created.
export function useWorkspaceInfo() {
  const [info, setInfo] = useState(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const alive = useRef(true);
  const infoRef = useRef(info);
  infoRef.current = info;

  useEffect(() => {
    alive.current = true;
    invokeCommand("workspace_info", {}).then(
      (answer) => {
        if (alive.current) setInfo(workspaceAnswer(answer));
      },
      (failure) => {
        if (alive.current) setError(errorText(failure));
      },
    );
    return () => {
      alive.current = false;
    };
  }, []);

  // Runs an action with the state busy; its failure becomes the error. An
  // error of the first answer stays until that answer has arrived.
  const run = useCallback(async (action) => {
    setBusy(true);
    if (infoRef.current) setError("");
    try {
      await action();
    } catch (failure) {
      if (alive.current) setError(errorText(failure));
    } finally {
      if (alive.current) setBusy(false);
    }
  }, []);

  const setEnabled = useCallback((enabled) => {
    setInfo((previous) => (previous ? { ...previous, enabled } : previous));
  }, []);

  return { info, busy, error, run, setEnabled };
}
