// Small hooks the dialogs share: a flag that is false once the component is gone, an effect
// that runs on changes only, and listening to a program event while mounted.

import { useEffect, useRef } from "react";
import { subscribe } from "../bridge/bridge.js";

// A ref that is true while the component is mounted: answers that arrive later change nothing.
export function useAlive() {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);
  return alive;
}

// Runs `effect` when one of `deps` changed since the last render, not on the first one.
export function useChange(effect, deps) {
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    effect();
  }, deps);
}

// Listens to one program event while the component is mounted, with the handler of its first
// render; `enabled` false (fixed at mount) listens to nothing.
export function useProgramEvent(event, handler, enabled = true) {
  useEffect(() => {
    if (!enabled) return undefined;
    let unlisten = null;
    let gone = false;
    subscribe(event, handler).then(
      (stop) => {
        if (gone) stop();
        else unlisten = stop;
      },
      () => {},
    );
    return () => {
      gone = true;
      if (unlisten) unlisten();
    };
  }, []);
}
