// A page holding only the workspace controls, as the settings list shows
// them, below enough room that opening them has to scroll.
import React from "react";
import { createRoot } from "react-dom/client";
import "../../../src/styles.css";
import { WorkspaceControls } from "../../../src/components/workspaceControls.jsx";

createRoot(document.getElementById("root")).render(
  <div id="scroller" style={{ height: "560px", overflow: "auto" }}>
    <div className="list" style={{ marginTop: "1400px", marginBottom: "400px", width: "520px" }}>
      <WorkspaceControls />
    </div>
  </div>,
);
