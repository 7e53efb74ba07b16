// The configure dialog's parts: the tabs, the account line, the key fields
// with the site chooser, the model field, the notes and the agreement to a
// WorkBuddy conflict.

import React, { useRef, useState } from "react";
import { Eye, EyeOff, KeyRound, User } from "lucide-react";
import { PLAIN_KEY_FILES, SITE_CHOICES, SITE_SUMMARIES, baseUrlNote, baseUrlPlaceholder } from "../rules/configure.js";
import { Alert, Spinner } from "../components/ui.jsx";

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

function ConfigTab({ selected, saving, choose, children }) {
  return (
    <button
      type="button"
      role="tab"
      className={selected ? "selected" : undefined}
      aria-selected={selected}
      disabled={saving}
      onClick={choose}
    >
      {children}
    </button>
  );
}

export function ConfigTabs({ tab, saving, chooseAccountTab, chooseKeyTab }) {
  return (
    <div className="segments" role="tablist" aria-label="配置方式">
      <ConfigTab selected={tab === "user"} saving={saving} choose={chooseAccountTab}>
        <User />
        <span>Razozuz 账号</span>
      </ConfigTab>
      <ConfigTab selected={tab === "key"} saving={saving} choose={chooseKeyTab}>
        <KeyRound />
        <span>我有 API Key</span>
      </ConfigTab>
    </div>
  );
}

export function AccountLine({ user, kind, app }) {
  return (
    <div className="callout">
      <b>{user && typeof user.name === "string" ? user.name : ""}</b>
      {` 使用 Razozuz 账号为 ${kind === "codex" ? "Codex" : app.name} 配置密钥，无需手动创建。`}
    </div>
  );
}

// The API Key, the site and, for a custom site, the Base URL.
export function KeyFields({ kind, form, keyRef, saving, fields }) {
  const { custom, url } = form;
  const { entry, showKey, toggleKey, editKey, chooseSite, editBaseUrl, leaveBaseUrl } = fields;
  return (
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
            onClick={toggleKey}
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
  );
}

// The model name, with "检测模型" for a site other than Razozuz and the
// models a check found as suggestions.
export function ModelField({ form, listId, modelText, setModelText, placeholder, hint, saving, onCheck }) {
  const { site, canCheck, probing, options, rejected } = form;
  const listed = options && options.length > 0;
  return (
    <div className="model-field">
      <div className="row">
        <span className="field-label">模型名称</span>
        {site !== "razozuz" ? (
          <button type="button" className="link end" disabled={!canCheck || saving || probing} onClick={onCheck}>
            检测模型
          </button>
        ) : null}
      </div>
      <input
        aria-label="模型名称"
        list={listed ? listId : undefined}
        autoComplete="off"
        spellCheck={false}
        placeholder={placeholder}
        value={modelText}
        disabled={saving}
        onChange={(event) => setModelText(event.target.value)}
      />
      {listed ? (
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
  );
}

export function ConfigNotes({ kind, tab, claudeConflict }) {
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

export function ConflictAgreement({ conflict, agreed, saving, setAgreed }) {
  return (
    <label className="agree">
      <input type="checkbox" checked={agreed} disabled={saving} onChange={(event) => setAgreed(event.target.checked)} />
      <span>{`${conflict} 确认继续。`}</span>
    </label>
  );
}

export function ConfigFooter({ saving, probing, blocked, close, save }) {
  return (
    <>
      <button type="button" disabled={saving} onClick={close}>
        取消
      </button>
      <button type="button" className="primary" disabled={blocked} onClick={save}>
        {saving || probing ? <Spinner /> : null}
        <span>一键配置</span>
      </button>
    </>
  );
}
