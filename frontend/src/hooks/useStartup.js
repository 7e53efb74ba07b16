// The page's start-up, run once: the program's version, the preset links and start-up
// presets, the catalog, the first detection, the session and the start-up update check.

import { useEffect, useRef } from "react";
import { BUILTIN_APPS, acceptCatalog } from "../rules/apps.js";
import { errorText, inShell, invokeCommand, subscribe } from "../bridge/bridge.js";
import { chooseStartupPreset, pickPresetLink } from "../rules/presets.js";

// `versionRequest`: the promise of the program's version; `presetChosen`: a ref set once the
// user or a preset link chose a mode (a start-up preset then waits no more); `setKnownApps`
// stores the app list.
export function useStartup({
  versionRequest,
  initial,
  presetChosen,
  setProgramVersion,
  setPendingPreset,
  setKnownApps,
  setUser,
  detectAll,
  notify,
  checkUpdates,
}) {
  const started = useRef(false);
  useEffect(() => {
    if (started.current) return;
    started.current = true;

    versionRequest.then(
      (version) => {
        if (typeof version === "string") setProgramVersion(version);
      },
      () => {},
    );

    if (inShell) {
      subscribe("preset-links", (payload) => {
        const preset = pickPresetLink(payload);
        if (preset) {
          presetChosen.current = true;
          setPendingPreset(preset);
        }
      })
        .catch(() => {})
        .then(() => invokeCommand("startup_presets", {}))
        .then(
          (answer) => {
            const preset = chooseStartupPreset(answer);
            if (preset && !presetChosen.current) setPendingPreset(preset);
          },
          () => {},
        );
    }

    const catalog = inShell
      ? invokeCommand("catalog", { refresh: false }).then(acceptCatalog, () => null)
      : Promise.resolve(null);
    catalog.then((list) => {
      const known = list || BUILTIN_APPS;
      setKnownApps(known);
      detectAll(known);
      if (!inShell) return;
      invokeCommand("session", {}).then(
        (answer) => {
          const signedIn = answer && typeof answer === "object" ? answer : null;
          setUser((previous) => (previous === undefined ? signedIn : previous));
        },
        (error) => {
          const text = errorText(error);
          notify(text);
          if (text.includes("登录已失效")) {
            setUser((previous) => (previous === undefined ? null : previous));
          }
        },
      );
      if (initial.autoCheck) checkUpdates(known, "startup");
    });
  }, [detectAll, notify, checkUpdates, initial]);
}
