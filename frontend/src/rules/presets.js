// Preset links ("razozuz://preset?...") as the page reads them, and the rules
// that remember and propose a custom base URL per tool.

import { normalizeBaseUrl, trimSpace } from "./baseUrl.js";
import {
  MODES,
  TOOLS,
  readText,
  rememberTemporaryKey,
  removeKey,
  writeText,
} from "./preferences.js";

export { normalizeBaseUrl };

export const PRESET_PREFIX = "razozuz://preset?";
export const MAX_PRESET_LENGTH = 8192;
export const MAX_KEY_LENGTH = 4096;

const PARAMETERS = new Set(["mode", "baseUrl", "apiKey", "key"]);
const ANY_SPACE = /\p{White_Space}/u;
const CONTROL = /[\u0000-\u001F\u007F-\u009F]/;
const BAD_ESCAPE = /%(?![0-9a-fA-F]{2})/;
const KEY_TEXT = /^[!-~]+$/;

// The tool whose configuration an app id uses.
export function toolOf(id) {
  return id === "codex-app" ? "codex" : id;
}

// A preset {mode, baseUrl?, apiKey?}, or null when the link breaks any rule.
export function decodePresetLink(text) {
  if (typeof text !== "string") return null;
  if (!text.startsWith(PRESET_PREFIX) || text.length > MAX_PRESET_LENGTH) return null;
  if (ANY_SPACE.test(text) || CONTROL.test(text) || text.includes("#") || BAD_ESCAPE.test(text)) {
    return null;
  }

  // Read as a query: URLSearchParams would drop one more leading "?", which
  // belongs to the first name; an empty first pair is skipped either way.
  const params = new URLSearchParams(`&${text.slice(PRESET_PREFIX.length)}`);
  const values = new Map();
  for (const [name, value] of params) {
    if (!PARAMETERS.has(name) || values.has(name)) return null;
    values.set(name, value);
  }

  const mode = values.get("mode");
  if (!MODES.includes(mode)) return null;
  const preset = { mode };

  if (values.has("baseUrl")) {
    const raw = values.get("baseUrl");
    if (mode !== "custom") return null;
    if (raw !== trimSpace(raw) || raw.includes("\uFFFD")) return null;
    const baseUrl = normalizeBaseUrl(raw);
    if (!baseUrl) return null;
    preset.baseUrl = baseUrl;
  }

  const hasApiKey = values.has("apiKey");
  const hasKey = values.has("key");
  if (hasApiKey || hasKey) {
    const key = hasApiKey ? values.get("apiKey") : values.get("key");
    if (mode === "account") return null;
    if (mode === "custom" && !preset.baseUrl) return null;
    if (hasApiKey && hasKey) return null;
    if (key.length > MAX_KEY_LENGTH || !KEY_TEXT.test(key)) return null;
    preset.apiKey = key;
  }
  return preset;
}

// The preset of the last link in the list that decodes.
export function pickPresetLink(links) {
  if (!Array.isArray(links)) return null;
  for (let i = links.length - 1; i >= 0; i -= 1) {
    const preset = decodePresetLink(links[i]);
    if (preset) return preset;
  }
  return null;
}

// The preset to apply at start-up from the startup_presets answer. A
// clipboard preset is used once per clipboard content; a link given to the
// program beats the clipboard.
export function chooseStartupPreset(answer) {
  const result = answer && typeof answer === "object" ? answer : {};
  const fromLinks = pickPresetLink(result.links);
  const clipboard = typeof result.clipboard === "string" ? result.clipboard : "";
  const clipboardId = typeof result.clipboardId === "string" ? result.clipboardId : "";
  if (!clipboard || !clipboardId) {
    removeKey("lastClipboardPreset");
    return fromLinks;
  }
  const seen = readText("lastClipboardPreset");
  writeText("lastClipboardPreset", clipboardId);
  if (fromLinks) return fromLinks;
  if (seen === clipboardId) return null;
  return decodePresetLink(clipboard);
}

// Stores the preset as the default configuration and gives back its mode.
export function applyPreset(preset) {
  writeText("configurationMode", preset.mode);
  for (const tool of TOOLS) {
    if (preset.baseUrl) writeText(`presetUrl:${tool}`, preset.baseUrl);
    else removeKey(`presetUrl:${tool}`);
  }
  if (preset.apiKey && preset.mode !== "account") {
    rememberTemporaryKey(preset.mode, preset.apiKey, preset.baseUrl);
  }
  return preset.mode;
}

// The base URL the configure dialog starts with for an app.
export function initialBaseUrl(id, detected) {
  const tool = toolOf(id);
  const preset = normalizeBaseUrl(readText(`presetUrl:${tool}`));
  if (preset) return preset;
  const stored = normalizeBaseUrl(readText(`customUrl:${tool}`));
  const found = typeof detected === "string" ? detected : "";
  if (tool === "workbuddy" && stored && found && stored === `${found}/chat/completions`) {
    return stored;
  }
  if (found) return found;
  return stored || "";
}

// After a configuration with a custom URL succeeded. Storage errors are
// ignored: the configuration itself is done.
export function rememberCustomUrl(id, url) {
  const tool = toolOf(id);
  if (tool === "claude") {
    const earlier = readText("customUrl:claude");
    if (earlier && earlier !== url) writeText("previousClaudeUrl", earlier);
  }
  writeText(`customUrl:${tool}`, url);
  removeKey(`presetUrl:${tool}`);
}

// A Claude configuration pointing at an address once entered here counts as
// the user's custom site; a foreign address is neither shown nor proposed.
export function adjustClaudeSite(result) {
  const config = result && result.config;
  if (!config || config.site !== "other") return result;
  const url = config.customBaseUrl;
  if (typeof url !== "string" || url === "") return result;
  if (url === readText("customUrl:claude") || url === readText("previousClaudeUrl")) {
    return { ...result, config: { ...config, site: "custom" } };
  }
  const { customBaseUrl, ...rest } = config;
  return { ...result, config: rest };
}
