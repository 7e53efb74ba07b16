// The page's base-URL normaliser. Every custom service address the page
// stores, proposes or sends passes through it. The desktop program applies
// the same rules on its side.

export const MAX_BASE_URL_LENGTH = 2048;

// Unicode white space, as the program trims it (JavaScript's trim() would
// also remove U+FEFF, which is no white space).
const EDGE_SPACE = /^\p{White_Space}+|\p{White_Space}+$/gu;
const ANY_SPACE = /\p{White_Space}/u;
// C0 and C1 controls and DEL.
const CONTROL = /[\u0000-\u001F\u007F-\u009F]/;
const FORBIDDEN = /[?#\\]/;
const SCHEME = /^https?:\/\/[^/]/i;

export function trimSpace(text) {
  return text.replace(EDGE_SPACE, "");
}

// The normalised base URL, or null when the text is refused.
export function normalizeBaseUrl(text) {
  if (typeof text !== "string") return null;
  const value = trimSpace(text);
  if (value.length > MAX_BASE_URL_LENGTH) return null;
  if (!SCHEME.test(value)) return null;
  if (ANY_SPACE.test(value) || CONTROL.test(value) || FORBIDDEN.test(value)) return null;
  const afterScheme = value.slice(value.indexOf("://") + 3);
  const slash = afterScheme.indexOf("/");
  const authority = slash < 0 ? afterScheme : afterScheme.slice(0, slash);
  if (authority.includes("@")) return null;

  let url;
  try {
    url = new URL(value);
  } catch {
    return null;
  }
  if (!url.hostname) return null;
  if (url.port === "0") return null;
  const serialised = url.href;
  if (serialised.length > MAX_BASE_URL_LENGTH) return null;
  return serialised.replace(/\/+$/, "");
}
