import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";

describe("program version", () => {
  it("comes from the repository's VERSION file", () => {
    const file = readFileSync(new URL("../../VERSION", import.meta.url), "utf8").trim();
    expect(__APP_VERSION__).toBe(file);
  });
});
