import { afterEach, describe, expect, it } from "vitest";
import { memoryStorage } from "../../test/memoryStorage.js";
import {
  clearTemporaryKeys,
  readAuto,
  readMirror,
  readMode,
  readPreference,
  readText,
  readTime,
  readUpdate,
  readVersions,
  rememberTemporaryKey,
  removeKey,
  temporaryKeyFor,
  useStorage,
  writeText,
} from "./preferences.js";

afterEach(() => {
  useStorage(null);
  clearTemporaryKeys();
});

describe("readPreference", () => {
  it.each([
    ["absent", undefined, true, true],
    ["false", "false", true, false],
    ["true", "true", false, true],
    ["not JSON", "maybe", true, true],
    ["JSON null", "null", true, true],
    ["wrong type: text for a bool", '"false"', true, true],
    ["wrong type: number for a bool", "0", true, true],
    ["number", "1735600000000", 0, 1735600000000],
    ["wrong type: bool for a number", "true", 0, 0],
    ["object", '{"claude":"1.0.0"}', {}, { claude: "1.0.0" }],
    ["wrong type: array for an object", '["1.0.0"]', {}, {}],
    ["wrong type: text for an object", '"x"', {}, {}],
    ["object for a null fallback", '{"enabled":true}', null, { enabled: true }],
    ["number for a null fallback", "5", null, null],
  ])("%s", (_name, stored, fallback, expected) => {
    useStorage(memoryStorage(stored === undefined ? {} : { key: stored }));
    expect(readPreference("key", fallback)).toEqual(expected);
  });
});

describe("readTime", () => {
  const now = 1_800_000_000_000;
  it.each([
    [undefined, 0],
    [String(now - 5000), now - 5000],
    [String(now), now],
    [String(now + 1), 0],
    ["-5", 0],
    ["soon", 0],
  ])("stored %s reads as %s", (stored, expected) => {
    useStorage(memoryStorage(stored === undefined ? {} : { lastFocus: stored }));
    expect(readTime("lastFocus", now)).toBe(expected);
  });
});

describe("start-up preferences", () => {
  it("read their defaults from an empty storage", () => {
    useStorage(memoryStorage());
    expect([readAuto(), readMirror(), readMode(), readVersions(), readUpdate()]).toEqual([
      true, true, "account", {}, null,
    ]);
  });

  it("read stored values", () => {
    useStorage(
      memoryStorage({
        auto: "false",
        mirror: "false",
        configurationMode: "ent",
        versions: '{"claude":"2.0.1","codex":7}',
        update: '{"enabled":true,"version":"0.2.0","notes":null}',
      }),
    );
    expect(readAuto()).toBe(false);
    expect(readMirror()).toBe(false);
    expect(readMode()).toBe("ent");
    expect(readVersions()).toEqual({ claude: "2.0.1" });
    expect(readUpdate()).toEqual({ enabled: true, version: "0.2.0", notes: null });
  });

  it.each(["other", '"ent"', ""])("a mode stored as %j starts in the account mode", (stored) => {
    useStorage(memoryStorage({ configurationMode: stored }));
    expect(readMode()).toBe("account");
  });

  it("drop an update answer without its enabled flag", () => {
    useStorage(memoryStorage({ update: '{"version":"9.9.9"}' }));
    expect(readUpdate()).toBeNull();
  });
});

describe("a storage that throws", () => {
  it("reads as empty and refuses writes without throwing", () => {
    useStorage(memoryStorage({}, { broken: true }));
    expect(readText("auto")).toBeNull();
    expect(readAuto()).toBe(true);
    expect(readTime("lastFocus", 10)).toBe(0);
    expect(writeText("auto", "false")).toBe(false);
    expect(removeKey("auto")).toBe(false);
  });
});

describe("temporary keys", () => {
  it("are kept per site identity", () => {
    rememberTemporaryKey("ent", "sk-ent", null);
    rememberTemporaryKey("custom", "sk-custom", "https://API.example.com/v1/");
    expect(temporaryKeyFor("ent")).toBe("sk-ent");
    expect(temporaryKeyFor("razozuz")).toBe("");
    expect(temporaryKeyFor("custom", "https://api.example.com/v1")).toBe("sk-custom");
    expect(temporaryKeyFor("custom", "HTTPS://api.example.com:443/v1//")).toBe("sk-custom");
    expect(temporaryKeyFor("custom", "https://api.example.com/v2")).toBe("");
    expect(temporaryKeyFor("custom", "not a url")).toBe("");
  });

  it("replace an earlier key, ignore a custom site without a valid URL and clear", () => {
    rememberTemporaryKey("razozuz", "one", null);
    rememberTemporaryKey("razozuz", "two", null);
    rememberTemporaryKey("custom", "lost", "ftp://x");
    expect(temporaryKeyFor("razozuz")).toBe("two");
    expect(temporaryKeyFor("custom", "ftp://x")).toBe("");
    clearTemporaryKeys();
    expect(temporaryKeyFor("razozuz")).toBe("");
  });

  it("are never written to storage", () => {
    const storage = memoryStorage();
    useStorage(storage);
    rememberTemporaryKey("ent", "sk-secret", null);
    expect([...storage.data.values()].join()).not.toContain("sk-secret");
  });
});
