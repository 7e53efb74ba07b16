import { afterEach, describe, expect, it } from "vitest";
import { clearTemporaryKeys, rememberTemporaryKey } from "./preferences.js";
import {
  WORKBUDDY_FALLBACK_MODEL as SOL,
  appClass,
  baseUrlNote,
  codexModelChoice,
  configureArgs,
  modelCheckFailure,
  modelCheckResult,
  modelHint,
  modelPlaceholder,
  modelToSend,
  readConfigForm,
  saveBlocked,
  siteEntry,
  suggestedModel,
} from "./configure.js";

afterEach(() => clearTemporaryKeys());

describe("codexModelChoice", () => {
  const lead = (n) => `${n} 个模型标有 Responses，另有`;
  it.each([
    [
      "Responses models and candidates",
      { count: 5, codex: ["o9", "gpt-a"], codexCandidates: ["gpt-b", "x"] },
      "ent",
      ["o9", "gpt-a", "gpt-b", "x"],
      "gpt-a",
      `${lead(2)} 2 个候选模型。按量站未标明这些候选是否支持 Responses，可在下方选择或手填。`,
    ],
    [
      "candidates only, on a custom site",
      { count: 3, codex: [], codexCandidates: ["m1", "gpt-c"] },
      "custom",
      ["m1", "gpt-c"],
      "gpt-c",
      "已获取模型列表，找到 2 个候选模型。自定义站点未标明这些候选是否支持 Responses，可在下方选择或手填。",
    ],
    [
      "the preferred model wins over the first gpt- model",
      { count: 2, codex: ["gpt-a", SOL], codexCandidates: [] },
      "ent",
      ["gpt-a", SOL],
      SOL,
      "",
    ],
    [
      "the preferred model among candidates does not count while Responses models exist",
      { count: 2, codex: ["o9"], codexCandidates: [SOL] },
      "ent",
      ["o9", SOL],
      "o9",
      `${lead(1)} 1 个候选模型。按量站未标明这些候选是否支持 Responses，可在下方选择或手填。`,
    ],
    [
      "models but no Codex candidate",
      { count: 4, codex: [], codexCandidates: [] },
      "ent",
      [],
      null,
      "已获取 4 个模型，未找到 Codex 候选。可手动填写模型名称。",
    ],
    ["an empty list", { count: 0, codex: [], codexCandidates: [] }, "custom", [], null, "自定义站点返回了空模型列表，可手动填写模型名称。"],
    ["no count at all", {}, "ent", [], null, "按量站返回了空模型列表，可手动填写模型名称。"],
  ])("%s", (_, result, site, options, suggestion, message) => {
    expect(codexModelChoice(result, site)).toEqual({ options, suggestion, message });
  });
});

describe("modelHint", () => {
  const codex = (choice) => ({ codex: choice });
  it.each([
    ["a check's own hint comes first", { hint: "按量版拒绝了此 Key", models: ["a"] }, false, "按量版拒绝了此 Key"],
    ["the Codex choice's message", codex({ options: [], message: "按量站返回了空模型列表，可手动填写模型名称。" }), false, "按量站返回了空模型列表，可手动填写模型名称。"],
    ["no check yet", null, false, "点击「检测模型」会向当前服务发送 Key，仅查询模型列表。"],
    ["an empty record", {}, false, "点击「检测模型」会向当前服务发送 Key，仅查询模型列表。"],
    ["matching models", { models: ["a", "b"] }, false, "检测到 2 个接口匹配的模型。"],
    ["Codex options count", codex({ options: ["a", "b", "c"], message: "" }), false, "检测到 3 个接口匹配的模型。"],
    ["no matching model", { models: [] }, false, "未确认匹配的模型，请检查分组或手动指定。"],
    ["the GPT list with models", { models: ["gpt-a"] }, true, "从 Razozuz 获取了 1 个 GPT 候选模型，查询时不会发送 Key。实际可用性以服务端为准。"],
    ["the GPT list empty", { models: [] }, true, "未获取到 GPT 候选，可使用默认模型或手动填写。"],
    ["the GPT list not answered", {}, true, "未获取到 GPT 候选，可使用默认模型或手动填写。"],
  ])("%s", (_, check, gptInUse, hint) => {
    expect(modelHint(check, gptInUse)).toBe(hint);
  });
});

describe("suggestedModel", () => {
  it.each([
    ["Claude takes the first model naming claude in any case", { models: ["gpt-a", "Claude-Sonnet", "claude-x"] }, "claude", false, "Claude-Sonnet"],
    ["Claude falls back to the first model", { models: ["gpt-a", "m"] }, "claude", false, "gpt-a"],
    ["WorkBuddy takes the first gpt- model", { models: ["m", "gpt-b", "gpt-c"] }, "workbuddy", false, "gpt-b"],
    ["the GPT list proposes the preferred model", { models: ["gpt-b", SOL] }, "workbuddy", true, SOL],
    ["without the GPT list the preferred model is not special", { models: ["gpt-b", SOL] }, "workbuddy", false, "gpt-b"],
    ["Codex takes its choice's suggestion", { codex: { options: ["o9", "gpt-a"], suggestion: "o9" } }, "codex", false, "o9"],
    ["nothing to propose", { models: [] }, "workbuddy", false, null],
    ["no check", null, "claude", false, null],
  ])("%s", (_, check, kind, gptInUse, model) => {
    expect(suggestedModel(check, kind, gptInUse)).toBe(model);
  });
});

describe("modelToSend", () => {
  const base = { modelText: "", config: {}, site: "ent", url: null, suggestion: null, keepExisting: false, claudeExisting: false };
  const wbConfig = { site: "custom", customBaseUrl: "https://a.example/v1", workbuddyModel: "current-m" };
  it.each([
    ["typed text, trimmed, wins", { kind: "claude", modelText: "  my-model ", suggestion: "s" }, "my-model"],
    ["blank text does not count", { kind: "claude", modelText: "   ", suggestion: "s" }, "s"],
    ["WorkBuddy keeps its model on the same site", { kind: "workbuddy", config: { site: "ent", workbuddyModel: "current-m" }, suggestion: "s" }, "current-m"],
    ["WorkBuddy on another site takes the suggestion", { kind: "workbuddy", config: { site: "razozuz", workbuddyModel: "current-m" }, suggestion: "s" }, "s"],
    ["WorkBuddy keeps its model on the same custom URL", { kind: "workbuddy", config: wbConfig, site: "custom", url: "https://a.example/v1" }, "current-m"],
    ["WorkBuddy keeps its model when the URL only adds /chat/completions", { kind: "workbuddy", config: wbConfig, site: "custom", url: "https://a.example/v1/chat/completions" }, "current-m"],
    ["WorkBuddy on another custom URL falls back", { kind: "workbuddy", config: wbConfig, site: "custom", url: "https://b.example/v1" }, SOL],
    ["WorkBuddy with nothing at all sends the fallback", { kind: "workbuddy", site: "razozuz" }, SOL],
    ["Codex with an existing configuration sends none", { kind: "codex", suggestion: "gpt-a", keepExisting: true }, null],
    ["Claude with an existing configuration sends none", { kind: "claude", suggestion: "claude-x", claudeExisting: true }, null],
    ["Codex without one sends the suggestion", { kind: "codex", suggestion: "gpt-a" }, "gpt-a"],
    ["Claude with nothing sends none", { kind: "claude" }, null],
  ])("%s", (_, state, model) => {
    expect(modelToSend({ ...base, ...state })).toBe(model);
  });
});

describe("siteEntry", () => {
  it("offers the key remembered for the site, and none for an address that does not normalise", () => {
    rememberTemporaryKey("ent", "sk-ent");
    rememberTemporaryKey("custom", "sk-custom", "https://mine.example/v1");
    expect(siteEntry("ent", "whatever")).toEqual({ site: "ent", baseUrl: "whatever", key: "sk-ent", pendingAddress: false, check: null });
    expect(siteEntry("razozuz", "").key).toBe("");
    expect(siteEntry("custom", "HTTPS://MINE.example/v1/").key).toBe("sk-custom");
    expect(siteEntry("custom", "https://mine.example/v2").key).toBe("");
    expect(siteEntry("custom", "mine.example/v1").key).toBe("");
  });
});

describe("small rules", () => {
  it("classes apps and writes the Base URL note", () => {
    expect(["codex", "codex-app", "claude", "workbuddy", "node"].map(appClass)).toEqual(["codex", "codex", "claude", "workbuddy", ""]);
    expect(baseUrlNote("claude", "ftp://x", null)).toBe("请检查地址格式，不要包含账号、密码、查询参数或片段。");
    expect(baseUrlNote("claude", "  ", null)).toBe("填写 Anthropic 的 Base URL，无需添加 /v1/messages。");
    expect(baseUrlNote("codex", "https://a", "https://a")).toBe("填写 Responses 的 Base URL，通常以 /v1 结尾。");
    expect(baseUrlNote("workbuddy", "", null)).toBe("WorkBuddy 会自动补齐 /chat/completions，已有该路径时不会重复添加。");
  });
});

describe("reading the form", () => {
  const entry = (fields) => ({ site: "ent", baseUrl: "", key: "", pendingAddress: false, check: null, ...fields });
  const read = (state) =>
    readConfigForm({ kind: "claude", tab: "key", config: {}, signedIn: false, modelText: "", gptList: {}, ...state });

  it("reads the site, address, check and conflicts of each tab", () => {
    const custom = read({ entry: entry({ site: "custom", baseUrl: " HTTPS://Mine.example/v1/ ", key: " sk-1 " }) });
    expect([custom.site, custom.custom, custom.url, custom.key, custom.canCheck]).toEqual(["custom", true, "https://mine.example/v1", "sk-1", true]);
    // The account tab always uses the Razozuz site, whatever the key tab holds.
    const account = read({ tab: "user", entry: entry({ site: "custom", baseUrl: "https://a.example", key: "sk", check: { models: ["m"] } }) });
    expect([account.site, account.url, account.check, account.canCheck]).toEqual(["razozuz", null, null, false]);
    // WorkBuddy on the Razozuz site shows the GPT list: with a key, or signed in on the account tab.
    const gptList = { models: ["gpt-6.2-sol"] };
    expect(read({ kind: "workbuddy", entry: entry({ site: "razozuz" }), gptList }).check).toBe(gptList);
    expect(read({ kind: "workbuddy", tab: "user", signedIn: false, entry: entry(), gptList }).gptInUse).toBe(false);
    expect(read({ kind: "workbuddy", tab: "user", signedIn: true, entry: entry(), gptList }).check).toBe(gptList);
    const conflicts = (kind) => read({ kind, entry: entry(), config: { conflict: "c" } });
    expect([conflicts("claude").claudeConflict, conflicts("claude").workbuddyConflict]).toEqual(["c", ""]);
    expect([conflicts("workbuddy").claudeConflict, conflicts("workbuddy").workbuddyConflict]).toEqual(["", "c"]);
  });

  // [what, form fields, dialog state, blocked]
  const ready = { key: "sk", custom: false, url: null, probing: false, rejected: false, workbuddyConflict: "" };
  const state = { tab: "key", saving: false, configError: "", agreed: false };
  it.each([
    ["a key on a site", {}, {}, false],
    ["while saving", {}, { saving: true }, true],
    ["a configuration that does not read", {}, { configError: "坏了" }, true],
    ["a WorkBuddy conflict not agreed to", { workbuddyConflict: "c" }, {}, true],
    ["a WorkBuddy conflict agreed to", { workbuddyConflict: "c" }, { agreed: true }, false],
    ["while a check runs", { probing: true }, {}, true],
    ["a custom address that does not read", { custom: true, url: null }, {}, true],
    ["no key on the key tab", { key: "" }, {}, true],
    ["no key on the account tab", { key: "" }, { tab: "user" }, false],
    ["a key the service refused", { rejected: true }, {}, true],
  ])("saving with %s: blocked %s", (_, form, dialog, blocked) => {
    expect(saveBlocked({ ...ready, ...form }, { ...state, ...dialog })).toBe(blocked);
  });

  it("sends the key only from the key tab, the address only when custom, and confirms a Claude conflict", () => {
    const form = { site: "custom", url: "https://a.example/v1", key: "sk", sendModel: "m", claudeConflict: "" };
    expect(configureArgs("codex", form, { tab: "key", agreed: false })).toEqual({
      id: "codex", site: "custom", baseUrl: "https://a.example/v1", key: "sk", model: "m", confirmed: false,
    });
    expect(configureArgs("claude", { ...form, site: "razozuz", url: null, sendModel: null, claudeConflict: "c" }, { tab: "user", agreed: false })).toEqual({
      id: "claude", site: "razozuz", key: null, model: null, confirmed: true,
    });
  });

  it("writes the model placeholder and reads a check's answer", () => {
    expect(modelPlaceholder({ keepExisting: true, sendModel: "m" })).toBe("选填，留空保留原模型设置");
    expect(modelPlaceholder({ claudeExisting: true, sendModel: "m" })).toBe("选填，留空不设置模型映射");
    expect(modelPlaceholder({ sendModel: "m" })).toBe("m");
    expect(modelPlaceholder({ sendModel: null })).toBe("选填，默认使用应用推荐模型");
    const answer = { claude: ["c1", 2], workbuddy: ["w1"], codex: ["gpt-a"] };
    expect(modelCheckResult("claude", answer, "ent")).toEqual({ models: ["c1"] });
    expect(modelCheckResult("", answer, "ent")).toEqual({ models: ["c1"] });
    expect(modelCheckResult("workbuddy", "not an object", "ent")).toEqual({ models: [] });
    expect(modelCheckResult("codex", answer, "ent").codex.suggestion).toBe("gpt-a");
    expect(modelCheckFailure("服务拒绝了此 Key。")).toEqual({ hint: "服务拒绝了此 Key。", rejected: true });
    expect(modelCheckFailure("网络错误").rejected).toBe(false);
  });
});
