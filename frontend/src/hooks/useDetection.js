// The detection results of every app: `refresh(id)` detects one app, `detectAll(list)` every
// app of a list; `detecting` is true while a whole round runs.

import { useCallback, useRef, useState } from "react";
import { inShell, invokeCommand } from "../bridge/bridge.js";
import { createDetectOrder, detectRecord, failedRecord, notInstalledEverywhere } from "../rules/detection.js";
import { adjustClaudeSite } from "../rules/presets.js";

export function useDetection() {
  const [inventory, setInventory] = useState({});
  const [detecting, setDetecting] = useState(false);
  const runningDetections = useRef(0);
  const detectOrder = useRef(null);
  if (!detectOrder.current) detectOrder.current = createDetectOrder();

  // Detects one app. Answers arrive in any order: only an answer to a later
  // request than the one already shown replaces an app's entry.
  const refresh = useCallback(async (id) => {
    const order = detectOrder.current;
    const ticket = order.take(id);
    let result;
    try {
      result = detectRecord(await invokeCommand("detect", { id }));
    } catch (error) {
      result = failedRecord(error);
    }
    if (id === "claude") result = adjustClaudeSite(result);
    if (order.accept(id, ticket)) {
      setInventory((previous) => ({ ...previous, [id]: result }));
    }
    return result;
  }, []);

  const detectAll = useCallback(
    (list) => {
      if (!inShell) {
        setInventory(notInstalledEverywhere(list));
        return Promise.resolve();
      }
      runningDetections.current += 1;
      setDetecting(true);
      return Promise.allSettled(list.map((app) => refresh(app.id))).then(() => {
        runningDetections.current -= 1;
        if (runningDetections.current === 0) setDetecting(false);
      });
    },
    [refresh],
  );

  // Whether a round of detection is running now (for callers outside React's render).
  const isDetecting = useCallback(() => runningDetections.current > 0, []);

  return { inventory, detecting, refresh, detectAll, isDetecting };
}
