// How an app is drawn: its icon tile and its name with the alias.

import React from "react";
import { SquareTerminal } from "lucide-react";
import chatgptPicture from "../assets/chatgpt.png";
import workbuddyPicture from "../assets/workbuddy.png";
import logoPicture from "../assets/razozuz.svg";

function svgData(markup) {
  return `data:image/svg+xml,${encodeURIComponent(markup)}`;
}

const claudePicture = svgData(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><g fill="#d97757">' +
    [0, 30, 60, 90, 120, 150]
      .map(
        (angle) =>
          `<rect x="29" y="4" width="6" height="56" rx="3" transform="rotate(${angle} 32 32)"/>`,
      )
      .join("") +
    "</g></svg>",
);

const codexPicture = svgData(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">' +
    '<rect x="8" y="12" width="48" height="40" rx="10" fill="#15161b"/>' +
    '<path d="M19 26l8 6-8 6" fill="none" stroke="#fff" stroke-width="4" stroke-linecap="round" stroke-linejoin="round"/>' +
    '<path d="M31 40h13" stroke="#fff" stroke-width="4" stroke-linecap="round"/></svg>',
);

const nodePicture = svgData(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">' +
    '<path d="M32 5l23 13v28L32 59 9 46V18z" fill="#5fa04e"/>' +
    '<path d="M32 17l13 7.5v15L32 47l-13-7.5v-15z" fill="none" stroke="#fff" stroke-width="4" stroke-linejoin="round"/></svg>',
);

const PICTURES = {
  claude: claudePicture,
  codex: codexPicture,
  node: nodePicture,
  chatgpt: chatgptPicture,
  workbuddy: workbuddyPicture,
  logo: logoPicture,
};

// The icon tile of an app (or the product logo when there is no app).
export function AppIcon({ app }) {
  const key = app ? String(app.icon || "") : "logo";
  const picture = Object.prototype.hasOwnProperty.call(PICTURES, key) ? PICTURES[key] : null;
  const className = /^[a-z0-9-]+$/.test(key) ? `tool-icon ${key}` : "tool-icon";
  return (
    <span className={className} aria-hidden="true">
      {picture ? <img src={picture} alt="" draggable="false" /> : <SquareTerminal />}
    </span>
  );
}

export function AppName({ app }) {
  return (
    <>
      {app.name}
      {app.alias ? <span className="app-alias">（{app.alias}）</span> : null}
    </>
  );
}

export { logoPicture };
