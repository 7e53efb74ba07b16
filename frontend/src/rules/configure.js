// The rules of the configure dialog that do not depend on React: the site
// entry, what the form's state means (site, address, the check in use), the
// Codex model choice, the model hint, the suggested model, the model and the
// arguments sent with `configure`, and when saving is blocked.

import { isCodexFamily } from "./apps.js";
import { normalizeBaseUrl, trimSpace } from "./baseUrl.js";
import { temporaryKeyFor } from "./preferences.js";

// WorkBuddy needs a model name; this one is sent when nothing else applies.
export const WORKBUDDY_FALLBACK_MODEL = "gpt-6.2-sol";

export const STANDARD_API_HOST = "api.razozuz.com";
export const ENT_HOST = "ent.razozuz.com";

export const SITE_SUMMARIES = Object.freeze({
  razozuz: `Razozuz · ${STANDARD_API_HOST}`,
  ent: `按量版 · ${ENT_HOST}`,
  custom: "自定义",
});

export const SITE_CHOICES = Object.freeze([
  { value: "razozuz", label: "Razozuz" },
  { value: "ent", label: "按量版" },
  { value: "custom", label: "自定义" },
]);

// "codex" for Codex CLI and App, "workbuddy", "claude", or "" for any other.
export function appClass(id) {
  if (isCodexFamily(id)) return "codex";
  if (id === "workbuddy" || id === "claude") return id;
  return "";
}

// A fresh entry for a site and a base URL as typed: the key remembered for
// that site this run (none for a custom address that does not normalise).
export function siteEntry(site, baseUrl) {
  const typed = typeof baseUrl === "string" ? baseUrl : "";
  const key = site === "custom" && !normalizeBaseUrl(typed) ? "" : temporaryKeyFor(site, typed);
  return { site, baseUrl: typed, key, pendingAddress: false, check: null };
}

// The site in use: the account tab always uses Razozuz.
export function formSite(tab, entry) {
  return tab === "user" ? "razozuz" : entry.site;
}

// Whether the WorkBuddy model list comes from Razozuz (its GPT list) rather
// than from a check with the key.
export function usesGptList(kind, tab, site, signedIn) {
  return kind === "workbuddy" && site === "razozuz" && (tab === "key" || signedIn);
}

// What the dialog's state means: the key and site in use, the normalised
// custom address, the model check shown, the existing settings kept, the
// model sent and the conflicts to confirm. `state` holds: kind, tab, entry,
// config (info.config or {}), signedIn, modelText, gptList.
export function readConfigForm({ kind, tab, entry, config, signedIn, modelText, gptList }) {
  const key = trimSpace(entry.key);
  const site = formSite(tab, entry);
  const custom = site === "custom";
  const url = custom ? normalizeBaseUrl(entry.baseUrl) : null;
  const gptInUse = usesGptList(kind, tab, site, signedIn);
  const check = gptInUse ? gptList : tab === "key" ? entry.check : null;
  const keepExisting = kind === "codex" && Boolean(config.hasExisting);
  const claudeExisting = kind === "claude" && Boolean(config.hasExisting);
  const suggestion = suggestedModel(check, kind, gptInUse);
  const conflict = typeof config.conflict === "string" && config.conflict ? config.conflict : "";
  return {
    key,
    site,
    custom,
    url,
    gptInUse,
    check,
    probing: Boolean(check && check.probing),
    canCheck: site !== "razozuz" && key !== "" && (!custom || Boolean(url)),
    options: checkOptions(check),
    keepExisting,
    claudeExisting,
    sendModel: modelToSend({ kind, modelText, config, site, url, suggestion, keepExisting, claudeExisting }),
    claudeConflict: kind === "claude" ? conflict : "",
    workbuddyConflict: kind === "workbuddy" ? conflict : "",
    rejected: Boolean(check && check.rejected),
  };
}

// Whether "一键配置" is disabled.
export function saveBlocked(form, { tab, saving, configError, agreed }) {
  return (
    saving ||
    Boolean(configError) ||
    (Boolean(form.workbuddyConflict) && !agreed) ||
    form.probing ||
    (form.custom && !form.url) ||
    (tab === "key" && (form.key === "" || form.rejected))
  );
}

// The arguments of `configure`.
export function configureArgs(id, form, { tab, agreed }) {
  const args = { id, site: form.site };
  if (form.url) args.baseUrl = form.url;
  args.key = tab === "key" ? form.key : null;
  args.model = form.sendModel || null;
  args.confirmed = Boolean(form.claudeConflict) || agreed;
  return args;
}

// The model field's placeholder.
export function modelPlaceholder(form) {
  if (form.keepExisting) return "选填，留空保留原模型设置";
  if (form.claudeExisting) return "选填，留空不设置模型映射";
  return form.sendModel || "选填，默认使用应用推荐模型";
}

// What a check_models answer offers a kind of app on `site`.
export function modelCheckResult(kind, answer, site) {
  const value = answer && typeof answer === "object" ? answer : {};
  if (kind === "codex") return { codex: codexModelChoice(value, site) };
  if (kind === "workbuddy") return { models: textList(value.workbuddy) };
  return { models: textList(value.claude) };
}

// A failed check: its text as the hint, and whether the service refused the key.
export function modelCheckFailure(text) {
  return { hint: text, rejected: text.includes("拒绝了此 Key") };
}

// The texts of a list answer; anything else is an empty list.
export function textList(value) {
  return Array.isArray(value) ? value.filter((item) => typeof item === "string") : [];
}

// What a check_models answer offers Codex on a site.
export function codexModelChoice(result, site) {
  const answer = result && typeof result === "object" ? result : {};
  const siteName = site === "custom" ? "自定义站点" : "按量站";
  const responses = textList(answer.codex);
  const candidates = textList(answer.codexCandidates);
  const options = [...responses, ...candidates];
  const pool = responses.length > 0 ? responses : candidates;
  let suggestion = null;
  if (pool.includes(WORKBUDDY_FALLBACK_MODEL)) suggestion = WORKBUDDY_FALLBACK_MODEL;
  else suggestion = pool.find((model) => model.startsWith("gpt-")) || pool[0] || null;
  const count = Number.isFinite(answer.count) ? answer.count : 0;
  let message;
  if (options.length > 0 && candidates.length > 0) {
    const lead =
      responses.length > 0 ? `${responses.length} 个模型标有 Responses，另有` : "已获取模型列表，找到";
    message = `${lead} ${candidates.length} 个候选模型。${siteName}未标明这些候选是否支持 Responses，可在下方选择或手填。`;
  } else if (options.length > 0) {
    message = "";
  } else if (count > 0) {
    message = `已获取 ${count} 个模型，未找到 Codex 候选。可手动填写模型名称。`;
  } else {
    message = `${siteName}返回了空模型列表，可手动填写模型名称。`;
  }
  return { options, suggestion, message };
}

// The models a check offers, or null when it offers none at all.
export function checkOptions(check) {
  if (!check) return null;
  if (check.codex) return check.codex.options;
  if (Array.isArray(check.models)) return check.models;
  return null;
}

// The line under the model field.
export function modelHint(check, gptInUse) {
  if (check && check.hint) return check.hint;
  if (check && check.codex && check.codex.message) return check.codex.message;
  const options = checkOptions(check);
  const n = options ? options.length : null;
  if (gptInUse) {
    return n > 0
      ? `从 Razozuz 获取了 ${n} 个 GPT 候选模型，查询时不会发送 Key。实际可用性以服务端为准。`
      : "未获取到 GPT 候选，可使用默认模型或手动填写。";
  }
  if (n === null) return "点击「检测模型」会向当前服务发送 Key，仅查询模型列表。";
  if (n > 0) return `检测到 ${n} 个接口匹配的模型。`;
  return "未确认匹配的模型，请检查分组或手动指定。";
}

// The model proposed from a check, or null.
export function suggestedModel(check, kind, gptInUse) {
  if (check && check.codex && check.codex.suggestion) return check.codex.suggestion;
  const options = checkOptions(check) || [];
  if (gptInUse && options.includes(WORKBUDDY_FALLBACK_MODEL)) return WORKBUDDY_FALLBACK_MODEL;
  const fitting =
    kind === "claude"
      ? options.find((model) => model.toLowerCase().includes("claude"))
      : options.find((model) => model.startsWith("gpt-"));
  return fitting || options[0] || null;
}

// The model sent with configure, or null. `state` holds: kind, modelText,
// config (info.config or {}), site, url, suggestion, keepExisting,
// claudeExisting.
export function modelToSend(state) {
  const typed = typeof state.modelText === "string" ? state.modelText.trim() : "";
  if (typed) return typed;
  const config = state.config || {};
  if (
    state.kind === "workbuddy" &&
    typeof config.workbuddyModel === "string" &&
    config.workbuddyModel !== "" &&
    config.site === state.site &&
    (state.site !== "custom" ||
      state.url === config.customBaseUrl ||
      state.url === `${config.customBaseUrl}/chat/completions`)
  ) {
    return config.workbuddyModel;
  }
  if (state.suggestion && !state.keepExisting && !state.claudeExisting) return state.suggestion;
  if (state.kind === "workbuddy") return WORKBUDDY_FALLBACK_MODEL;
  return null;
}

// The note under the Base URL field.
export function baseUrlNote(kind, typed, url) {
  if (typeof typed === "string" && typed.trim() !== "" && !url) {
    return "请检查地址格式，不要包含账号、密码、查询参数或片段。";
  }
  if (kind === "workbuddy") return "WorkBuddy 会自动补齐 /chat/completions，已有该路径时不会重复添加。";
  if (kind === "codex") return "填写 Responses 的 Base URL，通常以 /v1 结尾。";
  return "填写 Anthropic 的 Base URL，无需添加 /v1/messages。";
}

export function baseUrlPlaceholder(kind) {
  return kind === "claude" ? "https://api.example.com" : "https://api.example.com/v1";
}

// The file that receives the key in clear.
export const PLAIN_KEY_FILES = Object.freeze({
  workbuddy: "~/.workbuddy/models.json",
  codex: "~/.codex/auth.json",
  claude: "~/.claude/settings.json",
});
