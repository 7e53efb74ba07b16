// The root's update check as a hook (the check itself is createUpdateCheck).

import { useRef, useState } from "react";
import { createUpdateCheck } from "../rules/updateCheck.js";

// The root's hook: the check's state and the check function, which always
// sees the root's latest callbacks.
export function useUpdateCheck(deps) {
  const [checking, setChecking] = useState(false);
  const [updateErrors, setUpdateErrors] = useState("");
  const [selfTrigger, setSelfTrigger] = useState(null);
  const latest = useRef(deps);
  latest.current = deps;
  const checker = useRef(null);
  if (!checker.current) {
    checker.current = createUpdateCheck({
      get inShell() {
        return latest.current.inShell;
      },
      invoke: (...args) => latest.current.invoke(...args),
      notify: (text) => latest.current.notify(text),
      now: () => Date.now(),
      mirror: () => latest.current.mirror(),
      setApps: (list) => latest.current.setApps(list),
      detectAll: (list) => latest.current.detectAll(list),
      refresh: (id) => latest.current.refresh(id),
      setVersions: (map) => latest.current.setVersions(map),
      setUpdate: (update) => latest.current.setUpdate(update),
      setChecking,
      setUpdateErrors,
      setSelfTrigger,
    });
  }
  return { checking, updateErrors, selfTrigger, setSelfTrigger, checkUpdates: checker.current.checkUpdates };
}
