// A page holding only the shared dialog frame, driven by the browser test
// through window.__modal.
import React, { useState } from "react";
import { createRoot } from "react-dom/client";
import "../../../src/styles.css";
import { BUILTIN_APPS } from "../../../src/rules/apps.js";
import { Alert, Modal } from "../../../src/components/ui.jsx";

function Harness() {
  const [open, setOpen] = useState(true);
  const [locked, setLocked] = useState(false);
  const [error, setError] = useState("");
  window.__modal = { setLocked, setError, reopen: () => setOpen(true), closes: window.__modal?.closes || 0 };
  if (!open) return <p id="closed">closed</p>;
  return (
    <Modal
      title="安装 Claude Code"
      app={BUILTIN_APPS[1]}
      locked={locked}
      close={() => {
        window.__modal.closes += 1;
        setOpen(false);
      }}
      footer={<button type="button" className="primary">知道了</button>}
    >
      <p>正文</p>
      <Alert text={error} />
    </Modal>
  );
}

createRoot(document.getElementById("root")).render(<Harness />);
