import React from "react";
import { createRoot } from "react-dom/client";
import "./styles.css";
import { AppRoot } from "./shell/appRoot.jsx";

createRoot(document.getElementById("root")).render(<AppRoot />);
