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

// The handlers of a native modal dialog element held by `ref`: it opens once
// mounted, and while `locked` neither Escape, a click on the backdrop nor
// another close request closes it.
function useModalElement(ref, locked, close) {
  const lockedRef = useRef(locked);
  lockedRef.current = locked;

  const closeRef = useRef(close);
  closeRef.current = close;
  const mounted = useRef(false);

  useEffect(() => {
    const dialog = ref.current;
    mounted.current = true;
    if (dialog && !dialog.open && typeof dialog.showModal === "function") dialog.showModal();
    // Escape is handled before it becomes a close request (wherever the focus
    // is): the browser closes a dialog by itself when its cancel has been
    // refused before.
    function onKeyDown(event) {
      if (event.key !== "Escape" || event.isComposing) return;
      event.preventDefault();
      if (!lockedRef.current) closeRef.current();
    }
    document.addEventListener("keydown", onKeyDown);
    return () => {
      mounted.current = false;
      document.removeEventListener("keydown", onKeyDown);
      if (dialog && dialog.open) dialog.close();
    };
  }, []);

  function onCancel(event) {
    // Any other close request: the dialog element would close itself; the
    // root decides.
    event.preventDefault();
    if (!lockedRef.current) closeRef.current();
  }

  function onClose() {
    // The element was closed by the browser while the root still shows it:
    // a locked dialog opens again, any other one is closed by the root.
    const dialog = ref.current;
    if (!mounted.current || !dialog || dialog.open) return;
    if (lockedRef.current) {
      if (typeof dialog.showModal === "function") dialog.showModal();
    } else {
      closeRef.current();
    }
  }

  function onClick(event) {
    // A click on the dialog element itself (not its contents) is a click on
    // the backdrop.
    if (event.target === ref.current && !lockedRef.current) close();
  }

  return { onCancel, onClose, onClick };
}

// A native modal dialog, open while it is mounted. While locked, neither
// Escape, a click on the backdrop nor the close button closes it.
export function Modal({ title, app, locked, close, wide, children, footer }) {
  const ref = useRef(null);
  const headingId = useId();
  const { onCancel, onClose, onClick } = useModalElement(ref, locked, close);

  return (
    <dialog
      ref={ref}
      aria-labelledby={headingId}
      className={wide ? "wide-dialog" : undefined}
      onCancel={onCancel}
      onClose={onClose}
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
