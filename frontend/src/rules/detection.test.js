import { describe, expect, it } from "vitest";
import { createDetectOrder, detectRecord, failedRecord } from "./detection.js";

describe("detect answers arriving out of order", () => {
  it("never let an older answer replace a newer one of the same app", () => {
    const order = createDetectOrder();
    const first = order.take("claude");
    const second = order.take("claude");
    const other = order.take("codex");
    expect(order.accept("claude", second)).toBe(true);
    expect(order.accept("claude", first)).toBe(false);
    expect(order.accept("codex", other)).toBe(true);
  });

  it("show an older answer while the newer one is still out", () => {
    const order = createDetectOrder();
    const first = order.take("node");
    const second = order.take("node");
    expect(order.accept("node", first)).toBe(true);
    expect(order.accept("node", second)).toBe(true);
  });
});

describe("detect records", () => {
  it("turn failures and malformed answers into error records", () => {
    expect(failedRecord("找不到 npm")).toEqual({ version: null, source: "none", canInstall: false, error: "找不到 npm" });
    expect(failedRecord({})).toMatchObject({ error: "操作失败，请稍后重试。" });
    expect(detectRecord(null)).toMatchObject({ error: "操作失败，请稍后重试。" });
    expect(detectRecord([1])).toMatchObject({ canInstall: false });
    const ok = { version: "1.0.0", source: "npm" };
    expect(detectRecord(ok)).toBe(ok);
  });
});
