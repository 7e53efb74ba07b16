// Building blocks shared by the dialogs: the modal frame, the alert and the
// spinner. Texts are always rendered as text.

import React, { useEffect, useId, useRef } from "react";
import { LoaderCircle, X } from "lucide-react";
import { AppIcon } from "./appVisuals.jsx";

export function Spinner() {
  return <LoaderCircle className="spin" />;
}

export function Alert({ text }) {
  if (!text) return null;
  return (
    <div role="alert" className="alert">
      {text}
    </div>
  );
}

// A native modal dialog, open while it is mounted. While locked, neither
// Escape, a click on the backdrop nor the close button closes it.
export function Modal({ title, app, locked, close, wide, children, footer }) {
  const ref = useRef(null);
  const headingId = useId();
  const lockedRef = useRef(locked);
  lockedRef.current = locked;

  useEffect(() => {
    const dialog = ref.current;
    if (dialog && !dialog.open && typeof dialog.showModal === "function") dialog.showModal();
    return () => {
      if (dialog && dialog.open) dialog.close();
    };
  }, []);

  function onCancel(event) {
    // Escape: the dialog element would close itself; the root decides.
    event.preventDefault();
    if (!lockedRef.current) close();
  }

  function onClick(event) {
    // A click on the dialog element itself (not its contents) is a click on
    // the backdrop.
    if (event.target === ref.current && !lockedRef.current) close();
  }

  return (
    <dialog
      ref={ref}
      aria-labelledby={headingId}
      className={wide ? "wide-dialog" : undefined}
      onCancel={onCancel}
      onClick={onClick}
    >
      <div className="modal-body">
        <header>
          {app ? <AppIcon app={app} /> : null}
          <h2 id={headingId}>{title}</h2>
          <button
            type="button"
            className="icon-button"
            aria-label="关闭"
            disabled={Boolean(locked)}
            onClick={() => close()}
          >
            <X />
          </button>
        </header>
        {children}
        {footer ? <footer>{footer}</footer> : null}
      </div>
    </dialog>
  );
}
