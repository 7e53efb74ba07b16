import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import { memoryStorage } from "../../test/memoryStorage.js";
import { clearTemporaryKeys, temporaryKeyFor, useStorage } from "./preferences.js";
import {
  adjustClaudeSite,
  applyPreset,
  chooseStartupPreset,
  decodePresetLink,
  initialBaseUrl,
  normalizeBaseUrl,
  pickPresetLink,
  rememberCustomUrl,
  toolOf,
} from "./presets.js";

const shared = JSON.parse(
  readFileSync(new URL("../../test/fixtures/base-urls.json", import.meta.url), "utf8"),
);

let storage;
beforeEach(() => {
  storage = memoryStorage();
  useStorage(storage);
});
afterEach(() => {
  useStorage(null);
  clearTemporaryKeys();
});

describe("normalizeBaseUrl", () => {
  it.each(shared.cases.map((c) => [c.input, c.expected]))("%j -> %j (shared with the program)", (input, expected) => {
    expect(normalizeBaseUrl(input)).toBe(expected);
  });

  it.each([
    ["http:///example.com", null],
    ["https:/example.com", null],
    ["\uFEFFhttps://example.com", null],
    ["\u3000https://example.com/v1\u3000", "https://example.com/v1"],
    ["https://example.com/\u0085", "https://example.com"],
    ["https://example.com/\u0085x", null],
    ["https://example.com/\u0080x", null],
    [`https://example.com/${"a".repeat(2048 - 20)}`, `https://example.com/${"a".repeat(2028)}`],
    [`https://example.com/${"a".repeat(2049 - 20)}`, null],
    [`https://example.com/${"é".repeat(700)}`, null],
    [null, null],
  ])("%j -> %j", (input, expected) => {
    expect(normalizeBaseUrl(input)).toBe(expected);
  });
});

const KEY = "sk-abc123";

describe("decodePresetLink", () => {
  it.each([
    ["razozuz://preset?mode=account", { mode: "account" }],
    ["razozuz://preset?mode=razozuz&apiKey=sk-abc123", { mode: "razozuz", apiKey: KEY }],
    ["razozuz://preset?mode=ent&key=sk-abc123", { mode: "ent", apiKey: KEY }],
    ["razozuz://preset?mode=custom", { mode: "custom" }],
    [
      "razozuz://preset?mode=custom&baseUrl=HTTPS%3A%2F%2FAPI.example.com%2Fv1%2F&key=sk-abc123",
      { mode: "custom", baseUrl: "https://api.example.com/v1", apiKey: KEY },
    ],
    ["razozuz://preset?&mode=ent&&", { mode: "ent" }],
    ["razozuz://preset??mode=ent", null],
    [`razozuz://preset?mode=ent&apiKey=${"k".repeat(4096)}`, { mode: "ent", apiKey: "k".repeat(4096) }],
    [`razozuz://preset?mode=ent&apiKey=${"k".repeat(4097)}`, null],
    ["razozuz://preset?mode=custom&key=sk-abc123", null],
    ["razozuz://preset?mode=ent&mode=ent", null],
    ["razozuz://preset?mode=ent&apiKey=a&key=a", null],
    ["razozuz://preset?mode=custom&baseUrl=+https://example.com", null],
    ["razozuz://preset?mode=custom&baseUrl=%20https://example.com", null],
    ["razozuz://preset?mode=custom&baseUrl=https://example.com/%FF", null],
    ["razozuz://preset?mode=custom&baseUrl=https://example.com/%EF%BF%BD", null],
    ["razozuz://preset?mode=account&baseUrl=https://example.com", null],
    ["razozuz://preset?mode=ent&baseUrl=https://example.com", null],
    ["razozuz://preset?mode=custom&baseUrl=ftp://example.com", null],
    ["razozuz://preset?mode=account&key=sk-abc123", null],
    ["razozuz://preset?mode=ent&key=", null],
    ["razozuz://preset?mode=ent&key=sk%20abc", null],
    ["razozuz://preset?mode=ent&key=%E4%BD%A0", null],
    ["razozuz://preset?mode=ent&extra=1", null],
    ["razozuz://preset?mode=other", null],
    ["razozuz://preset?baseUrl=https://example.com", null],
    ["razozuz://preset?mode", null],
    ["razozuz://preset?mode=ent#x", null],
    ["razozuz://preset?mode=ent&key=a%2", null],
    ["razozuz://preset?mode=ent&key=a%zz", null],
    ["razozuz://preset?mode=ent\t", null],
    ["razozuz://preset?mode=ent\u0085", null],
    ["Razozuz://preset?mode=ent", null],
    ["razozuz://preset/?mode=ent", null],
    [`razozuz://preset?mode=ent&key=a&${"x".repeat(8192)}`, null],
    [42, null],
  ])("%j", (link, expected) => {
    expect(decodePresetLink(link)).toEqual(expected);
  });

  it("accepts a link of 8,192 characters and refuses 8,193", () => {
    const base = "razozuz://preset?mode=ent&key=";
    const fit = base + "k".repeat(8192 - base.length);
    expect(fit.length).toBe(8192);
    // The key itself is too long for a key, so measure on the link rule alone.
    expect(decodePresetLink(fit)).toBeNull();
    const padded = `razozuz://preset?mode=ent${"&".repeat(8192 - 25)}`;
    expect(padded.length).toBe(8192);
    expect(decodePresetLink(padded)).toEqual({ mode: "ent" });
    expect(decodePresetLink(`${padded}&`)).toBeNull();
  });
});

describe("pickPresetLink", () => {
  it.each([
    [["razozuz://preset?mode=ent", "razozuz://preset?mode=razozuz"], { mode: "razozuz" }],
    [["razozuz://preset?mode=ent", "razozuz://preset?mode=bad"], { mode: "ent" }],
    [["razozuz://preset?mode=bad", 5, null], null],
    [[], null],
    ["razozuz://preset?mode=ent", null],
    [null, null],
  ])("%j", (links, expected) => {
    expect(pickPresetLink(links)).toEqual(expected);
  });
});

describe("chooseStartupPreset", () => {
  const clip = (clipboard, clipboardId, links = []) => ({ clipboard, clipboardId, links });

  it("uses a clipboard preset once per clipboard content", () => {
    const answer = clip("razozuz://preset?mode=ent", "c1");
    expect(chooseStartupPreset(answer)).toEqual({ mode: "ent" });
    expect(storage.data.get("lastClipboardPreset")).toBe("c1");
    expect(chooseStartupPreset(answer)).toBeNull();
    expect(chooseStartupPreset(clip(null, null))).toBeNull();
    expect(storage.data.has("lastClipboardPreset")).toBe(false);
    expect(chooseStartupPreset(answer)).toEqual({ mode: "ent" });
  });

  it("lets a link given to the program beat the clipboard, and still records the clipboard", () => {
    const answer = clip("razozuz://preset?mode=ent", "c2", [
      "razozuz://preset?mode=razozuz",
      "razozuz://preset?mode=custom",
    ]);
    expect(chooseStartupPreset(answer)).toEqual({ mode: "custom" });
    expect(storage.data.get("lastClipboardPreset")).toBe("c2");
  });

  it.each([null, undefined, 7, {}, clip("", "c3"), clip("razozuz://preset?mode=ent", "")])(
    "gives nothing for %j",
    (answer) => {
      expect(chooseStartupPreset(answer)).toBeNull();
    },
  );
});

describe("applyPreset", () => {
  it("stores the mode and the base URL for every tool, and the key in memory", () => {
    const mode = applyPreset({ mode: "custom", baseUrl: "https://x.example/v1", apiKey: KEY });
    expect(mode).toBe("custom");
    expect(Object.fromEntries(storage.data)).toEqual({
      configurationMode: "custom",
      "presetUrl:claude": "https://x.example/v1",
      "presetUrl:codex": "https://x.example/v1",
      "presetUrl:workbuddy": "https://x.example/v1",
    });
    expect(temporaryKeyFor("custom", "https://x.example/v1/")).toBe(KEY);
  });

  it("removes every stored preset URL when the preset has none", () => {
    applyPreset({ mode: "custom", baseUrl: "https://x.example" });
    applyPreset({ mode: "custom" });
    expect(Object.fromEntries(storage.data)).toEqual({ configurationMode: "custom" });
  });
});

describe("initialBaseUrl", () => {
  it.each([
    ["preset first", { "presetUrl:codex": "https://p.example/" }, "codex-app", "https://d.example", "https://p.example"],
    ["invalid preset skipped", { "presetUrl:codex": "nope", "customUrl:codex": "https://s.example" }, "codex", "", "https://s.example"],
    ["detected before stored", { "customUrl:claude": "https://s.example" }, "claude", "https://d.example", "https://d.example"],
    [
      "WorkBuddy keeps the stored chat/completions form",
      { "customUrl:workbuddy": "https://d.example/v1/chat/completions" },
      "workbuddy",
      "https://d.example/v1",
      "https://d.example/v1/chat/completions",
    ],
    ["only WorkBuddy does so", { "customUrl:claude": "https://d.example/v1/chat/completions" }, "claude", "https://d.example/v1", "https://d.example/v1"],
    ["stored when nothing detected", { "customUrl:claude": "https://s.example/" }, "claude", null, "https://s.example"],
    ["empty", {}, "claude", undefined, ""],
  ])("%s", (_name, stored, id, detected, expected) => {
    useStorage(memoryStorage(stored));
    expect(initialBaseUrl(id, detected)).toBe(expected);
  });
});

describe("rememberCustomUrl", () => {
  it("keeps the earlier Claude URL and drops the tool's preset URL", () => {
    useStorage(
      memoryStorage({ "customUrl:claude": "https://old.example", "presetUrl:claude": "https://p.example" }),
    );
    rememberCustomUrl("claude", "https://new.example");
    expect(initialBaseUrl("claude", "")).toBe("https://new.example");
    expect(adjustClaudeSite({ config: { site: "other", customBaseUrl: "https://old.example" } }).config.site).toBe(
      "custom",
    );
  });

  it("maps Codex App to the codex tool and survives a broken storage", () => {
    rememberCustomUrl("codex-app", "https://c.example");
    expect(storage.data.get("customUrl:codex")).toBe("https://c.example");
    expect(toolOf("codex-app")).toBe("codex");
    useStorage(memoryStorage({}, { broken: true }));
    expect(() => rememberCustomUrl("claude", "https://c.example")).not.toThrow();
  });
});

describe("adjustClaudeSite", () => {
  beforeEach(() => {
    useStorage(memoryStorage({ "customUrl:claude": "https://mine.example", previousClaudeUrl: "https://prev.example" }));
  });

  it.each([
    ["own address", { site: "other", customBaseUrl: "https://mine.example" }, { site: "custom", customBaseUrl: "https://mine.example" }],
    ["previous address", { site: "other", customBaseUrl: "https://prev.example" }, { site: "custom", customBaseUrl: "https://prev.example" }],
    ["foreign address", { site: "other", customBaseUrl: "https://foreign.example", hasExisting: true }, { site: "other", hasExisting: true }],
    ["other without address", { site: "other" }, { site: "other" }],
    ["razozuz", { site: "razozuz", customBaseUrl: "https://foreign.example" }, { site: "razozuz", customBaseUrl: "https://foreign.example" }],
  ])("%s", (_name, config, expected) => {
    expect(adjustClaudeSite({ version: "1.0.0", config })).toEqual({ version: "1.0.0", config: expected });
  });

  it("leaves a result without config alone", () => {
    const result = { version: null, error: "x" };
    expect(adjustClaudeSite(result)).toBe(result);
  });
});
