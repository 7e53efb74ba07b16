// The toast's text: one at a time, hidden after TOAST_MS.

import { useCallback, useEffect, useRef, useState } from "react";

export const TOAST_MS = 4000;

// The shown text, `notify(text)` to show one (any value is shown as text) and `hideToast()`.
export function useToast() {
  const [toast, setToast] = useState("");
  const toastTimer = useRef(null);

  const notify = useCallback((text) => {
    setToast(typeof text === "string" ? text : String(text ?? ""));
    clearTimeout(toastTimer.current);
    toastTimer.current = setTimeout(() => setToast(""), TOAST_MS);
  }, []);

  const hideToast = useCallback(() => {
    clearTimeout(toastTimer.current);
    setToast("");
  }, []);

  useEffect(() => () => clearTimeout(toastTimer.current), []);

  return { toast, notify, hideToast };
}
