// The toast at the bottom of the window, above an open dialog; its text and timing are
// useToast's.

import React, { useEffect, useState } from "react";
import { createPortal } from "react-dom";
import { Check, X } from "lucide-react";

// The open modal dialog, looked up again whenever the text or the dialog changes. The browser
// draws a modal dialog in its top layer, above everything else of the page, and makes the rest
// of the page inert: a toast shown meanwhile goes inside the dialog (still fixed to the window),
// where it can be read and closed.
function useToastHost(text, dialog) {
  const [host, setHost] = useState(null);
  useEffect(() => {
    setHost(text && typeof document !== "undefined" ? document.querySelector("dialog[open]") : null);
  }, [text, dialog]);
  return host;
}

// `dialog` is the root's open dialog record (none when no dialog is open).
export function Toast({ text, onClose, dialog }) {
  const host = useToastHost(text, dialog);
  if (!text) return null;
  const toast = (
    <div className="toast" role="status">
      <Check />
      <span>{text}</span>
      <button type="button" className="icon-button" aria-label="关闭提示" onClick={onClose}>
        <X />
      </button>
    </div>
  );
  return host && host.isConnected ? createPortal(toast, host) : toast;
}
