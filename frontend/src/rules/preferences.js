// The page's preferences and cached results in local storage, and the API
// keys held in memory for the running program only.
//
// Storage is untrusted: a value of the wrong form reads as the default, and a
// storage that throws (disabled, full, blocked) never breaks the page.

import { normalizeBaseUrl } from "./baseUrl.js";

export const TOOLS = Object.freeze(["claude", "codex", "workbuddy"]);
export const MODES = Object.freeze(["account", "razozuz", "ent", "custom"]);

let storageOverride = null;

// Tests hand in a storage of their own; the page uses the window's.
export function useStorage(storage) {
  storageOverride = storage;
}

function storage() {
  if (storageOverride) return storageOverride;
  try {
    return typeof window !== "undefined" ? window.localStorage : null;
  } catch {
    return null;
  }
}

// The stored text, or null when absent or unreadable.
export function readText(key) {
  try {
    const store = storage();
    const value = store ? store.getItem(key) : null;
    return typeof value === "string" ? value : null;
  } catch {
    return null;
  }
}

// Stores a text; false when the storage refused it.
export function writeText(key, value) {
  try {
    const store = storage();
    if (!store) return false;
    store.setItem(key, String(value));
    return true;
  } catch {
    return false;
  }
}

export function removeKey(key) {
  try {
    const store = storage();
    if (store) store.removeItem(key);
    return true;
  } catch {
    return false;
  }
}

export function writeJson(key, value) {
  return writeText(key, JSON.stringify(value));
}

function sameForm(value, fallback) {
  if (fallback === null) return isPlainObject(value);
  if (typeof fallback === "object") {
    return Array.isArray(fallback) ? Array.isArray(value) : isPlainObject(value);
  }
  if (typeof fallback === "number") return typeof value === "number" && Number.isFinite(value);
  return typeof value === typeof fallback;
}

function isPlainObject(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

// A JSON preference: missing, null, unparsable or of another form than the
// fallback reads as the fallback (a null fallback stands for an object).
export function readPreference(key, fallback) {
  const text = readText(key);
  if (text === null) return fallback;
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return fallback;
  }
  if (value === null || value === undefined) return fallback;
  return sameForm(value, fallback) ? value : fallback;
}

// A stored time in milliseconds; absent, malformed, negative or later than
// now (a clock set back, a hand-edited value) counts as 0, so the next due
// check is not pushed into the future.
export function readTime(key, now) {
  const value = readPreference(key, 0);
  if (value < 0 || value > now) return 0;
  return value;
}

export function readAuto() {
  return readPreference("auto", true);
}

export function readMirror() {
  return readPreference("mirror", true);
}

export function readMode() {
  const value = readText("configurationMode");
  return MODES.includes(value) ? value : "account";
}

// app id -> latest version text; entries that are not texts are dropped.
export function readVersions() {
  const value = readPreference("versions", {});
  const versions = {};
  for (const [id, version] of Object.entries(value)) {
    if (typeof version === "string") versions[id] = version;
  }
  return versions;
}

// The last check_update answer, or null.
export function readUpdate() {
  const value = readPreference("update", null);
  if (!value || typeof value.enabled !== "boolean") return null;
  const update = { enabled: value.enabled };
  if (typeof value.version === "string") update.version = value.version;
  if ("notes" in value) update.notes = typeof value.notes === "string" ? value.notes : null;
  return update;
}

// The stored preferences the root starts from.
export function readStartPreferences() {
  return {
    mirror: readMirror(),
    autoCheck: readAuto(),
    preference: readMode(),
    versions: readVersions(),
    update: readUpdate(),
  };
}

// Temporary API keys, keyed by site identity; never written to storage.
const temporaryKeys = new Map();

function siteIdentity(site, baseUrl) {
  if (site === "razozuz" || site === "ent") return site;
  if (site === "custom") return normalizeBaseUrl(baseUrl);
  return null;
}

export function rememberTemporaryKey(site, key, baseUrl) {
  const identity = siteIdentity(site, baseUrl);
  if (identity && typeof key === "string") temporaryKeys.set(identity, key);
}

export function temporaryKeyFor(site, baseUrl) {
  const identity = siteIdentity(site, baseUrl);
  return (identity && temporaryKeys.get(identity)) || "";
}

export function clearTemporaryKeys() {
  temporaryKeys.clear();
}
