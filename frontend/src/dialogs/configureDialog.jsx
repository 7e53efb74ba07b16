// The configure dialog: points one tool at the Razozuz account or at an API
// key on the standard site, the pay-as-you-go site or a custom base URL. Its
// state is kept by the hooks of hooks/useConfigForm.js, its rules are in
// rules/configure.js and its parts in configureFields.jsx.

import React, { useId, useRef, useState } from "react";
import { LoginForm } from "../components/loginForm.jsx";
import { Alert, Modal } from "../components/ui.jsx";
import {
  appClass,
  formSite,
  modelHint,
  modelPlaceholder,
  readConfigForm,
  saveBlocked,
  usesGptList,
} from "../rules/configure.js";
import {
  AccountLine,
  ConfigFooter,
  ConfigNotes,
  ConfigTabs,
  ConflictAgreement,
  KeyFields,
  ModelField,
} from "./configureFields.jsx";
import { useApp } from "../shell/appContext.js";
import { checkModels, useConfigSave, useFormChanges, useGptModels, useSiteEntry } from "../hooks/useConfigForm.js";

export function ConfigDialog({ app, info, preference, user, identify, close, finish }) {
  const kind = appClass(app.id);
  const config = info && info.config && typeof info.config === "object" ? info.config : {};
  const configError = info && typeof info.configError === "string" ? info.configError : "";

  const [tab, setTab] = useState(preference === "account" ? "user" : "key");
  const fields = useSiteEntry(app.id, config, preference);
  const { entry, setEntry } = fields;
  const [modelText, setModelText] = useState("");
  const [agreed, setAgreed] = useState(false);
  const keyRef = useRef(null);
  const listId = useId();

  const signedIn = Boolean(user);
  const gptList = useGptModels(usesGptList(kind, tab, formSite(tab, entry), signedIn));
  const form = readConfigForm({ kind, tab, entry, config, signedIn, modelText, gptList });
  const { saving, error, setError, save } = useConfigSave({ app, tab, form, agreed, identify, finish });

  useFormChanges({ tab, form, keyRef, setModelText, setAgreed, setError });

  // A sign-in in the account tab answers an earlier "登录已失效" failure: its alert goes.
  function signedInHere(signedIn) {
    setError("");
    identify(signedIn);
  }

  function chooseAccountTab() {
    setTab("user");
    fields.leaveForAccount();
  }

  const title = `${app.name} 配置`;
  const tabs = (
    <ConfigTabs tab={tab} saving={saving} chooseAccountTab={chooseAccountTab} chooseKeyTab={() => setTab("key")} />
  );

  if (tab === "user" && !signedIn) {
    return (
      <Modal title={title} app={app} locked={saving} close={close}>
        {tabs}
        <p>登录后可自动为这款应用创建专用密钥。</p>
        <LoginForm identify={signedInHere} />
        <Alert text={error} />
      </Modal>
    );
  }

  const blocked = saveBlocked(form, { tab, saving, configError, agreed });
  const footer = <ConfigFooter saving={saving} probing={form.probing} blocked={blocked} close={close} save={save} />;
  return (
    <Modal title={title} app={app} locked={saving} close={close} wide={form.custom} footer={footer}>
      {tabs}
      <div className={form.custom ? "fields custom-fields" : "fields"}>
        {tab === "user" ? (
          <AccountLine user={user} kind={kind} app={app} />
        ) : (
          <KeyFields kind={kind} form={form} keyRef={keyRef} saving={saving} fields={fields} />
        )}
        {kind === "workbuddy" || form.site !== "razozuz" ? (
          <ModelField
            form={form}
            listId={listId}
            modelText={modelText}
            setModelText={setModelText}
            placeholder={modelPlaceholder(form)}
            hint={modelHint(form.check, form.gptInUse)}
            saving={saving}
            onCheck={() => checkModels({ kind, form, saving, setEntry })}
          />
        ) : null}
      </div>
      <ConfigNotes kind={kind} tab={tab} claudeConflict={form.claudeConflict} />
      {form.workbuddyConflict ? (
        <ConflictAgreement conflict={form.workbuddyConflict} agreed={agreed} saving={saving} setAgreed={setAgreed} />
      ) : null}
      <Alert text={configError || error} />
    </Modal>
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
