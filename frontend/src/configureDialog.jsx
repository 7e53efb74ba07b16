// The configure dialog: points one tool at the Razozuz account or at an API
// key on the standard site, the pay-as-you-go site or a custom base URL.

import React, { useEffect, useId, useRef, useState } from "react";
import { Eye, EyeOff, KeyRound, User } from "lucide-react";
import { errorText, invokeCommand } from "./bridge.js";
import { normalizeBaseUrl, trimSpace } from "./baseUrl.js";
import { rememberTemporaryKey } from "./preferences.js";
import { initialBaseUrl, rememberCustomUrl } from "./presets.js";
import { LoginForm } from "./account.jsx";
import { Alert, Modal, Spinner } from "./ui.jsx";
import {
  PLAIN_KEY_FILES,
  SITE_CHOICES,
  SITE_SUMMARIES,
  appClass,
  baseUrlNote,
  baseUrlPlaceholder,
  checkOptions,
  codexModelChoice,
  modelHint,
  modelToSend,
  siteEntry,
  suggestedModel,
  textList,
} from "./configure.js";
import { useApp } from "./appContext.js";
import { useChange } from "./hooks.js";

export function SiteChooser({ site, disabled, onChange }) {
  const [open, setOpen] = useState(false);
  const linkRef = useRef(null);
  function choose(value) {
    setOpen(false);
    if (value !== site) onChange(value);
    if (linkRef.current) linkRef.current.focus();
  }
  return (
    <div className="service-address">
      <div className="row">
        <span>服务地址</span>
        <small>{SITE_SUMMARIES[site] || site}</small>
        <button
          ref={linkRef}
          type="button"
          className="link end"
          disabled={disabled}
          aria-expanded={open}
          onClick={() => setOpen((value) => !value)}
        >
          {open ? "收起" : "更改"}
        </button>
      </div>
      {open ? (
        <div className="segments" role="group" aria-label="服务地址">
          {SITE_CHOICES.map((choice) => (
            <button
              type="button"
              key={choice.value}
              className={choice.value === site ? "selected" : undefined}
              aria-pressed={choice.value === site}
              disabled={disabled}
              onClick={() => choose(choice.value)}
            >
              {choice.label}
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}

export function ConfigDialog({ app, info, preference, user, identify, close, finish }) {
  const kind = appClass(app.id);
  const config = info && info.config && typeof info.config === "object" ? info.config : {};
  const configError = info && typeof info.configError === "string" ? info.configError : "";

  const [tab, setTab] = useState(preference === "account" ? "user" : "key");
  const [entry, setEntry] = useState(() =>
    siteEntry(
      preference === "account" ? "razozuz" : preference,
      initialBaseUrl(app.id, typeof config.customBaseUrl === "string" ? config.customBaseUrl : ""),
    ),
  );
  const [showKey, setShowKey] = useState(false);
  const [modelText, setModelText] = useState("");
  const [gptList, setGptList] = useState({});
  const [saving, setSaving] = useState(false);
  const [agreed, setAgreed] = useState(false);
  const [error, setError] = useState("");
  const keyRef = useRef(null);
  const listId = useId();

  const key = trimSpace(entry.key);
  const site = tab === "user" ? "razozuz" : entry.site;
  const custom = site === "custom";
  const url = custom ? normalizeBaseUrl(entry.baseUrl) : null;
  const signedIn = Boolean(user);
  const gptInUse = kind === "workbuddy" && site === "razozuz" && (tab === "key" || signedIn);
  const check = gptInUse ? gptList : tab === "key" ? entry.check : null;
  const probing = Boolean(check && check.probing);
  const canCheck = site !== "razozuz" && key !== "" && (!custom || Boolean(url));
  const options = checkOptions(check);
  const keepExisting = kind === "codex" && Boolean(config.hasExisting);
  const claudeExisting = kind === "claude" && Boolean(config.hasExisting);
  const suggestion = suggestedModel(check, kind, gptInUse);
  const sendModel = modelToSend({ kind, modelText, config, site, url, suggestion, keepExisting, claudeExisting });
  const conflict = typeof config.conflict === "string" && config.conflict ? config.conflict : "";
  const claudeConflict = kind === "claude" ? conflict : "";
  const workbuddyConflict = kind === "workbuddy" ? conflict : "";
  const rejected = Boolean(check && check.rejected);

  // The latest pending GPT list request; an answer to another one is dropped.
  const gptRequest = useRef(0);
  useEffect(() => {
    if (!gptInUse) {
      gptRequest.current += 1;
      return;
    }
    const ticket = ++gptRequest.current;
    setGptList({ probing: true, hint: "正在获取 Razozuz GPT 模型…" });
    invokeCommand("razozuz_gpt_models", {}).then(
      (models) => {
        if (gptRequest.current !== ticket) return;
        setGptList({ models: textList(models) });
      },
      () => {
        if (gptRequest.current !== ticket) return;
        setGptList({ hint: "暂时无法获取 GPT 列表，可使用默认模型或手动填写。" });
      },
    );
  }, [gptInUse]);
  useEffect(() => () => {
    gptRequest.current += 1;
  }, []);

  useChange(() => {
    if (keyRef.current) {
      keyRef.current.focus();
      keyRef.current.select();
    }
  }, [tab]);
  useChange(() => setModelText(""), [tab, site, url]);
  useChange(() => {
    setAgreed(false);
    setError("");
  }, [tab, site, key, url]);

  function editKey(text) {
    setEntry((previous) => {
      const previousUrl = previous.site === "custom" ? normalizeBaseUrl(previous.baseUrl) : null;
      return {
        ...previous,
        key: text,
        pendingAddress: previous.site === "custom" && !previousUrl && trimSpace(text) !== "",
        check: trimSpace(text) === trimSpace(previous.key) ? previous.check : null,
      };
    });
  }

  function editBaseUrl(text) {
    const current = normalizeBaseUrl(entry.baseUrl);
    const next = normalizeBaseUrl(text);
    if (entry.pendingAddress || (next && next === current)) {
      setEntry((previous) => ({ ...previous, baseUrl: text }));
      return;
    }
    setEntry(siteEntry("custom", text));
    setShowKey(false);
  }

  function leaveBaseUrl() {
    setEntry((previous) =>
      previous.pendingAddress && normalizeBaseUrl(previous.baseUrl) ? { ...previous, pendingAddress: false } : previous,
    );
  }

  function chooseSite(next) {
    setEntry((previous) => siteEntry(next, previous.baseUrl));
    setShowKey(false);
  }

  function chooseAccountTab() {
    setTab("user");
    setEntry((previous) =>
      previous.check && previous.check.probing ? { ...previous, check: null } : previous,
    );
    setShowKey(false);
  }

  async function checkModels() {
    if (!canCheck || probing || saving) return;
    const pending = { probing: true, hint: "正在检测可用模型…" };
    const checkedSite = site;
    setEntry((previous) => ({ ...previous, check: pending, pendingAddress: false }));
    const args = { key };
    if (url) args.baseUrl = url;
    let result;
    try {
      const answer = await invokeCommand("check_models", args);
      const value = answer && typeof answer === "object" ? answer : {};
      if (kind === "codex") result = { codex: codexModelChoice(value, checkedSite) };
      else if (kind === "workbuddy") result = { models: textList(value.workbuddy) };
      else result = { models: textList(value.claude) };
    } catch (failure) {
      const text = errorText(failure);
      result = { hint: text, rejected: text.includes("拒绝了此 Key") };
    }
    setEntry((previous) => (previous.check === pending ? { ...previous, check: result } : previous));
  }

  async function save() {
    setSaving(true);
    setError("");
    const args = { id: app.id, site };
    if (url) args.baseUrl = url;
    args.key = tab === "key" ? key : null;
    args.model = sendModel || null;
    args.confirmed = Boolean(claudeConflict) || agreed;
    try {
      const answer = await invokeCommand("configure", args);
      if (tab === "key") rememberTemporaryKey(site, key, url);
      if (url) rememberCustomUrl(app.id, url);
      setSaving(false);
      finish(answer && typeof answer.message === "string" ? answer.message : "");
    } catch (failure) {
      const text = errorText(failure);
      setError(text);
      if (text.includes("登录已失效")) identify(null);
      setSaving(false);
    }
  }

  const saveDisabled =
    saving ||
    Boolean(configError) ||
    (Boolean(workbuddyConflict) && !agreed) ||
    probing ||
    (custom && !url) ||
    (tab === "key" && (key === "" || rejected));

  const placeholder = keepExisting
    ? "选填，留空保留原模型设置"
    : claudeExisting
      ? "选填，留空不设置模型映射"
      : sendModel || "选填，默认使用应用推荐模型";

  const tabs = (
    <div className="segments" role="tablist" aria-label="配置方式">
      <button
        type="button"
        role="tab"
        className={tab === "user" ? "selected" : undefined}
        aria-selected={tab === "user"}
        disabled={saving}
        onClick={chooseAccountTab}
      >
        <User />
        <span>Razozuz 账号</span>
      </button>
      <button
        type="button"
        role="tab"
        className={tab === "key" ? "selected" : undefined}
        aria-selected={tab === "key"}
        disabled={saving}
        onClick={() => setTab("key")}
      >
        <KeyRound />
        <span>我有 API Key</span>
      </button>
    </div>
  );

  const title = `${app.name} 配置`;

  if (tab === "user" && !signedIn) {
    return (
      <Modal title={title} app={app} locked={saving} close={close} wide>
        {tabs}
        <p>登录后可自动为这款应用创建专用密钥。</p>
        <LoginForm identify={identify} />
        <Alert text={error} />
      </Modal>
    );
  }

  const hint = modelHint(check, gptInUse);
  const showModel = kind === "workbuddy" || site !== "razozuz";

  return (
    <Modal
      title={title}
      app={app}
      locked={saving}
      close={close}
      wide
      footer={
        <>
          <button type="button" disabled={saving} onClick={close}>
            取消
          </button>
          <button type="button" className="primary" disabled={saveDisabled} onClick={save}>
            {saving || probing ? <Spinner /> : null}
            <span>一键配置</span>
          </button>
        </>
      }
    >
      {tabs}
      <div className={custom ? "fields custom-fields" : "fields"}>
        {tab === "user" ? (
          <div className="callout">
            <b>{user && typeof user.name === "string" ? user.name : ""}</b>
            {` 使用 Razozuz 账号为 ${kind === "codex" ? "Codex" : app.name} 配置密钥，无需手动创建。`}
          </div>
        ) : (
          <>
            <label>
              <span>API Key</span>
              <div className="input-actions">
                <input
                  ref={keyRef}
                  type={showKey ? "text" : "password"}
                  aria-label="API Key"
                  autoComplete="off"
                  spellCheck={false}
                  placeholder="粘贴 API Key"
                  value={entry.key}
                  disabled={saving}
                  onChange={(event) => editKey(event.target.value)}
                />
                <button
                  type="button"
                  className="icon-button"
                  title={showKey ? "隐藏" : "查看"}
                  aria-label={showKey ? "隐藏" : "查看"}
                  onClick={() => setShowKey((value) => !value)}
                >
                  {showKey ? <EyeOff /> : <Eye />}
                </button>
              </div>
            </label>
            <SiteChooser site={entry.site} disabled={saving} onChange={chooseSite} />
            {custom ? (
              <label>
                <span>Base URL</span>
                <input
                  type="url"
                  aria-label="Base URL"
                  maxLength={2048}
                  autoComplete="off"
                  spellCheck={false}
                  placeholder={baseUrlPlaceholder(kind)}
                  value={entry.baseUrl}
                  disabled={saving}
                  onChange={(event) => editBaseUrl(event.target.value)}
                  onBlur={leaveBaseUrl}
                />
                <small>{baseUrlNote(kind, entry.baseUrl, url)}</small>
              </label>
            ) : null}
            {url && url.toLowerCase().startsWith("http://") ? (
              <Alert text="HTTP 连接不加密，API Key 和对话会以明文传输。建议使用 HTTPS。" />
            ) : null}
          </>
        )}
        {showModel ? (
          <div className="model-field">
            <div className="row">
              <span className="field-label">模型名称</span>
              {site !== "razozuz" ? (
                <button
                  type="button"
                  className="link end"
                  disabled={!canCheck || saving || probing}
                  onClick={checkModels}
                >
                  检测模型
                </button>
              ) : null}
            </div>
            <input
              aria-label="模型名称"
              list={options && options.length > 0 ? listId : undefined}
              autoComplete="off"
              spellCheck={false}
              placeholder={placeholder}
              value={modelText}
              disabled={saving}
              onChange={(event) => setModelText(event.target.value)}
            />
            {options && options.length > 0 ? (
              <datalist id={listId}>
                {options.map((model) => (
                  <option key={model} value={model} />
                ))}
              </datalist>
            ) : null}
            <small aria-live="polite" className={rejected ? "config-warning" : undefined}>
              {hint}
            </small>
          </div>
        ) : null}
      </div>
      <ConfigNotes kind={kind} tab={tab} claudeConflict={claudeConflict} />
      {workbuddyConflict ? (
        <label className="agree">
          <input type="checkbox" checked={agreed} disabled={saving} onChange={(event) => setAgreed(event.target.checked)} />
          <span>{`${workbuddyConflict} 确认继续。`}</span>
        </label>
      ) : null}
      <Alert text={configError || error} />
    </Modal>
  );
}

function ConfigNotes({ kind, tab, claudeConflict }) {
  let lead = null;
  if (kind === "workbuddy") lead = <span>保存后请在 WorkBuddy 的模型列表中选择 Razozuz 自定义模型。</span>;
  else if (kind === "codex") {
    lead = <span>Codex CLI 和 App 共用 ~/.codex/config.toml。共用登录的供应商会使用新 Key。保留 Skills、MCP 和项目设置。</span>;
  } else if (claudeConflict) lead = <span className="config-warning">{claudeConflict}</span>;
  else lead = <span>重建 settings.json 的 env，保留 env 外的设置。</span>;
  return (
    <small className="config-notes">
      {lead}
      <span>{`API Key 将明文写入 ${PLAIN_KEY_FILES[kind] || ""}。`}</span>
      {tab === "key" ? <span>Razozuz 仅在本次运行中复用 Key。</span> : null}
      <span>保存时会加密备份上次配置，可在菜单中恢复。</span>
    </small>
  );
}

// The dialog view of the root for the kind "config".
export function ConfigDialogView({ app, info, close, finish }) {
  const ctx = useApp();
  return (
    <ConfigDialog
      app={app}
      info={info}
      preference={ctx.preference}
      user={ctx.user}
      identify={ctx.identify}
      close={close}
      finish={finish}
    />
  );
}

