// Signing in and out: the login form (also used inside the configure dialog)
// and the account dialog.

import React, { useEffect, useRef, useState } from "react";
import { ArrowUpRight } from "lucide-react";
import { errorText, invokeCommand, openWebsite } from "./bridge.js";
import { Alert, Modal, Spinner } from "./ui.jsx";
import { trimSpace } from "./baseUrl.js";
import { useApp } from "./appContext.js";
import { useAlive } from "./hooks.js";

export const PHONE_PATTERN = "1[0-9]{10}";
const PHONE = new RegExp(`^(?:${PHONE_PATTERN})$`);

// What to change in the phone number before the form may be sent, or "" when it may. The
// browser's own bubble for a failed pattern names no rule a person can act on (and speaks
// English under another locale).
export function phoneProblem(phone) {
  const text = typeof phone === "string" ? phone : "";
  if (text === "") return "请输入手机号码。";
  if (PHONE.test(text)) return "";
  if (/^[0-9]{11}$/.test(text)) return "手机号码应以 1 开头，请检查后重新输入。";
  return "请输入 11 位手机号码，不含空格。";
}

export function passwordProblem(password) {
  return typeof password === "string" && password !== "" ? "" : "请输入 Razozuz 登录密码。";
}

// Whether the form may be sent: both fields filled and the number, as typed,
// matching the pattern as a whole (the browser's own validation says the same).
export function canSubmitLogin(phone, password) {
  return phoneProblem(phone) === "" && passwordProblem(password) === "";
}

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

  // The browser found a field it will not send (one event per such field).
  function refused(event) {
    event.preventDefault();
    const first = phoneProblem(phone) ? phoneRef : passwordRef;
    setProblem(phoneProblem(phone) || passwordProblem(password));
    if (first.current && document.activeElement !== first.current) first.current.focus();
  }
  // An edit answers the shown problem.
  function edit(set) {
    return (event) => {
      set(event.target.value);
      setProblem("");
    };
  }
  return { phoneRef, passwordRef, problem, setProblem, refused, edit };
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
    if (!canSubmitLogin(phone, password)) {
      checks.setProblem(phoneProblem(phone) || passwordProblem(password));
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

export function AccountDialog({ user, identify, close, notify }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const alive = useAlive();
  const name = user && typeof user.name === "string" ? user.name : "";

  // The answer holds whether or not the dialog is still open, but it closes only this
  // dialog: once it is gone, whatever the root shows by then stays.
  function signedInAs(signedIn) {
    identify(signedIn);
    if (alive.current) close();
  }

  async function signOut() {
    setBusy(true);
    setError("");
    try {
      const ended = await invokeCommand("logout", {});
      signedInAs(null);
      notify(ended === true ? "已退出登录" : "已清除本机登录会话，未能在服务端注销。");
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  }

  if (!user) {
    return (
      <Modal title="登录 Razozuz" locked={busy} close={close}>
        <LoginForm
          onBusy={setBusy}
          identify={(signedIn) => {
            signedInAs(signedIn);
            notify("登录成功");
          }}
        />
      </Modal>
    );
  }

  return (
    <Modal
      title="我的账号"
      locked={busy}
      close={close}
      footer={
        <>
          <button type="button" disabled={busy} onClick={signOut}>
            {busy ? <Spinner /> : null}
            <span>退出登录</span>
          </button>
          <button
            type="button"
            className="primary"
            onClick={() => openWebsite("console").catch((failure) => setError(errorText(failure)))}
          >
            <span>官网控制台</span>
            <ArrowUpRight />
          </button>
        </>
      }
    >
      <div className="callout">
        <b>{name}</b>
        <p>退出后将清除本机登录会话。已配置的工具仍可使用，若要停用密钥，请在官网控制台撤销。</p>
      </div>
      <Alert text={error} />
    </Modal>
  );
}

// The dialog view of the root for the kind "user".
export function AccountDialogView({ close }) {
  const ctx = useApp();
  return <AccountDialog user={ctx.user} identify={ctx.identify} close={close} notify={ctx.notify} />;
}
