// Signing in and out: the account dialog, with the login form while nobody is signed in.

import React, { useState } from "react";
import { ArrowUpRight } from "lucide-react";
import { errorText, invokeCommand, openWebsite } from "../bridge/bridge.js";
import { LoginForm } from "../components/loginForm.jsx";
import { Alert, Modal, Spinner } from "../components/ui.jsx";
import { useApp } from "../shell/appContext.js";
import { useAlive } from "../hooks/sharedHooks.js";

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
