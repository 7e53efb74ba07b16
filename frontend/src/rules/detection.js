// Detection results as the root keeps them.

import { errorText, FAILURE_MESSAGE } from "../bridge/bridge.js";

// A detect answer is used when it is a record; anything else counts as a
// failed detection.
export function detectRecord(answer) {
  if (answer && typeof answer === "object" && !Array.isArray(answer)) return answer;
  return { version: null, source: "none", canInstall: false, error: FAILURE_MESSAGE };
}

// The record that stands for a failed detect.
export function failedRecord(error) {
  return { version: null, source: "none", canInstall: false, error: errorText(error) };
}

// Outside the desktop program every app reads as not installed but
// installable.
export function notInstalledEverywhere(list) {
  const inventory = {};
  for (const app of list) inventory[app.id] = { source: "none", version: null, canInstall: true };
  return inventory;
}

// Keeps answers of detect requests for the same app in request order: an
// answer is shown only when no later request's answer is shown already.
export function createDetectOrder() {
  const taken = new Map();
  const shown = new Map();
  return {
    take(id) {
      const ticket = (taken.get(id) || 0) + 1;
      taken.set(id, ticket);
      return ticket;
    },
    accept(id, ticket) {
      if (ticket <= (shown.get(id) || 0)) return false;
      shown.set(id, ticket);
      return true;
    },
  };
}
