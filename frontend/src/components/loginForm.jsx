// The login form, in the account dialog and inside the configure dialog.

import React, { useEffect, useRef, useState } from "react";
import { ArrowUpRight } from "lucide-react";
import { errorText, invokeCommand, openWebsite } from "../bridge/bridge.js";
import { Alert, Spinner } from "./ui.jsx";
import { trimSpace } from "../rules/baseUrl.js";
import { PHONE_PATTERN, passwordProblem, phoneProblem } from "../rules/account.js";

// The fields' validity carries the page's own sentence, and a refused submission shows it in
// the form instead of the browser's bubble.
function useLoginChecks(phone, password) {
  const phoneRef = useRef(null);
  const passwordRef = useRef(null);
  const [problem, setProblem] = useState("");
  useEffect(() => {
    if (phoneRef.current) phoneRef.current.setCustomValidity(phoneProblem(phone));
    if (passwordRef.current) passwordRef.current.setCustomValidity(passwordProblem(password));
  }, [phone, password]);

  // The first field that may not be sent and what to change in it; the message is "" when
  // both may.
  function firstProblem() {
    const phoneText = phoneProblem(phone);
    if (phoneText) return { message: phoneText, field: phoneRef };
    return { message: passwordProblem(password), field: passwordRef };
  }
  // The browser found a field it will not send (one event per such field).
  function refused(event) {
    event.preventDefault();
    const { message, field } = firstProblem();
    setProblem(message);
    if (field.current && document.activeElement !== field.current) field.current.focus();
  }
  // An edit answers the shown problem.
  function edit(set) {
    return (event) => {
      set(event.target.value);
      setProblem("");
    };
  }
  return { phoneRef, passwordRef, problem, setProblem, firstProblem, refused, edit };
}

// `onBusy(busy)`, when given, hears when a sign-in starts and ends (the dialog around the form
// stays locked meanwhile).
export function LoginForm({ identify, onBusy }) {
  const [phone, setPhone] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const checks = useLoginChecks(phone, password);

  function working(value) {
    setBusy(value);
    if (onBusy) onBusy(value);
  }

  async function submit(event) {
    event.preventDefault();
    if (busy) return;
    const { message } = checks.firstProblem();
    if (message) {
      checks.setProblem(message);
      return;
    }
    working(true);
    setError("");
    try {
      const user = await invokeCommand("login", { phone: trimSpace(phone), password });
      identify(user && typeof user === "object" ? user : null);
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      working(false);
      setPassword("");
    }
  }

  return (
    <form className="fields" onSubmit={submit}>
      <label>
        <span>手机号</span>
        <input
          ref={checks.phoneRef}
          type="tel"
          name="phone"
          inputMode="numeric"
          autoComplete="tel"
          required
          pattern={PHONE_PATTERN}
          placeholder="请输入 11 位手机号"
          value={phone}
          disabled={busy}
          onChange={checks.edit(setPhone)}
          onInvalid={checks.refused}
        />
      </label>
      <label>
        <span>密码</span>
        <input
          ref={checks.passwordRef}
          type="password"
          name="password"
          autoComplete="current-password"
          required
          placeholder="请输入 Razozuz 登录密码"
          value={password}
          disabled={busy}
          onChange={checks.edit(setPassword)}
          onInvalid={checks.refused}
        />
      </label>
      <Alert text={checks.problem || error} />
      <button type="submit" className="primary wide" disabled={busy}>
        {busy ? <Spinner /> : null}
        <span>登录 Razozuz</span>
      </button>
      <LoginNote />
    </form>
  );
}

function LoginNote() {
  return (
    <small className="login-note">
      仅在本机系统凭据库保留登录会话。
      <button type="button" className="link" onClick={() => openWebsite("console").catch(() => {})}>
        <span>注册或找回密码</span>
        <ArrowUpRight />
      </button>
    </small>
  );
}
