// The configure dialog's state machines: the site entry (key, site, custom
// address and the model check made with them), the Razozuz GPT list for
// WorkBuddy, the model check and saving.

import { useEffect, useRef, useState } from "react";
import { errorText, invokeCommand } from "../bridge/bridge.js";
import { normalizeBaseUrl, trimSpace } from "../rules/baseUrl.js";
import { configureArgs, modelCheckFailure, modelCheckResult, siteEntry, textList } from "../rules/configure.js";
import { rememberTemporaryKey } from "../rules/preferences.js";
import { initialBaseUrl, rememberCustomUrl } from "../rules/presets.js";
import { useChange } from "./sharedHooks.js";

// The entry of the key tab and its edits. Another site, or a custom address
// that normalises differently, starts a fresh entry and hides the key again.
export function useSiteEntry(appId, config, preference) {
  const [entry, setEntry] = useState(() =>
    siteEntry(
      preference === "account" ? "razozuz" : preference,
      initialBaseUrl(appId, typeof config.customBaseUrl === "string" ? config.customBaseUrl : ""),
    ),
  );
  const [showKey, setShowKey] = useState(false);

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

  // Leaving for the account tab drops a check still running.
  function leaveForAccount() {
    setEntry((previous) => (previous.check && previous.check.probing ? { ...previous, check: null } : previous));
    setShowKey(false);
  }

  const toggleKey = () => setShowKey((value) => !value);
  return { entry, setEntry, showKey, toggleKey, editKey, editBaseUrl, leaveBaseUrl, chooseSite, leaveForAccount };
}

// The Razozuz GPT list while `gptInUse`: asked for each time it comes into
// use; an answer to an older request is dropped.
export function useGptModels(gptInUse) {
  const [gptList, setGptList] = useState({});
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
  return gptList;
}

// What follows a change of the form: another tab puts the focus in the key
// field; another tab, site or address clears the model typed; any of those or
// another key drops the agreement and the error.
export function useFormChanges({ tab, form, keyRef, setModelText, setAgreed, setError }) {
  useChange(() => {
    if (keyRef.current) {
      keyRef.current.focus();
      keyRef.current.select();
    }
  }, [tab]);
  useChange(() => setModelText(""), [tab, form.site, form.url]);
  useChange(() => {
    setAgreed(false);
    setError("");
  }, [tab, form.site, form.key, form.url]);
}

// "检测模型": asks the service for its models with the key. The answer
// replaces the entry's check only while that check is still the pending one.
export async function checkModels({ kind, form, saving, setEntry }) {
  if (!form.canCheck || form.probing || saving) return;
  const pending = { probing: true, hint: "正在检测可用模型…" };
  const checkedSite = form.site;
  setEntry((previous) => ({ ...previous, check: pending, pendingAddress: false }));
  const args = { key: form.key };
  if (form.url) args.baseUrl = form.url;
  let result;
  try {
    result = modelCheckResult(kind, await invokeCommand("check_models", args), checkedSite);
  } catch (failure) {
    result = modelCheckFailure(errorText(failure));
  }
  setEntry((previous) => (previous.check === pending ? { ...previous, check: result } : previous));
}

// "一键配置": sends `configure`, remembers the key for this run and the
// custom address, and finishes with the program's message. An expired
// sign-in signs the user out.
export function useConfigSave({ app, tab, form, agreed, identify, finish }) {
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState("");

  async function save() {
    setSaving(true);
    setError("");
    const { site, key, url } = form;
    try {
      const answer = await invokeCommand("configure", configureArgs(app.id, form, { tab, agreed }));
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

  return { saving, error, setError, save };
}
