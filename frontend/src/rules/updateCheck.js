// The update check: whether a newer desktop program is published, and the
// latest version of every installable tool. One check function serves the
// start-up, opening the updates page and the "检查更新" buttons; at most one
// check runs at a time.

import { BUILTIN_APPS, acceptCatalog } from "./apps.js";
import { FAILURE_MESSAGE, errorText } from "../bridge/bridge.js";
import { readText, readTime, writeJson } from "./preferences.js";

export const TOOLS_CHECK_INTERVAL_MS = 86_400_000;

const BUILTIN_IDS = new Set(BUILTIN_APPS.map((app) => app.id));

// A check_update answer as the page keeps it, or null when it is not one.
export function acceptUpdate(answer) {
  if (!answer || typeof answer !== "object" || typeof answer.enabled !== "boolean") return null;
  const update = { enabled: answer.enabled };
  if (typeof answer.version === "string" && answer.version !== "") {
    update.version = answer.version;
    update.notes = typeof answer.notes === "string" ? answer.notes : null;
  }
  return update;
}

// The tools' part of a check: the catalog, a detection (every app when
// `redetectAll`, else the apps outside the built-in list) and the latest version
// of every installable tool. Failures are pushed onto `errors`.
async function checkTools(deps, list, redetectAll, errors) {
  let apps = list;
  try {
    const accepted = acceptCatalog(await deps.invoke("catalog", { refresh: true }));
    if (accepted) {
      apps = accepted;
      deps.setApps(accepted);
    } else {
      errors.push(FAILURE_MESSAGE);
    }
  } catch (error) {
    errors.push(errorText(error));
  }

  const detection = redetectAll
    ? Promise.resolve(deps.detectAll(apps))
    : Promise.allSettled(apps.filter((app) => !BUILTIN_IDS.has(app.id)).map((app) => deps.refresh(app.id)));

  const found = {};
  const mirror = deps.mirror();
  await Promise.all(
    apps
      .filter((app) => app.kind !== "desktop")
      .map(async (app) => {
        try {
          const version = await deps.invoke("latest", { id: app.id, mirror });
          if (typeof version === "string" && version !== "") found[app.id] = version;
          else errors.push(`${app.name} 检查更新失败`);
        } catch {
          errors.push(`${app.name} 检查更新失败`);
        }
      }),
  );
  deps.setVersions(found);
  writeJson("versions", found);
  writeJson("lastCheck", deps.now());
  await detection.catch(() => {});
}

// The program's part of a check: the published update, kept and stored.
// Answers whether the self-update dialog was asked for; a failure is pushed
// onto `errors`.
async function checkProgram(deps, kind, errors) {
  try {
    const update = acceptUpdate(await deps.invoke("check_update", {}));
    if (!update) throw FAILURE_MESSAGE;
    deps.setUpdate(update);
    writeJson("update", update);
    if (
      update.enabled &&
      update.version &&
      (kind === "manual" || (kind === "startup" && update.version !== readText("skippedUpdate")))
    ) {
      deps.setSelfTrigger(kind === "manual" ? "manual" : "auto");
      return true;
    }
  } catch (error) {
    errors.push(errorText(error));
  }
  return false;
}

// deps: inShell, invoke(name, args), notify(text), now(), mirror(),
// setApps(list), detectAll(list), refresh(id), setVersions(map),
// setUpdate(update), setChecking(bool), setUpdateErrors(text),
// setSelfTrigger("manual" | "auto").
export function createUpdateCheck(deps) {
  let current = null;

  // kind: "startup", "page" or "manual". Resolves when the check it started
  // or joined has ended.
  function checkUpdates(list, kind) {
    if (!deps.inShell) {
      if (kind === "manual") deps.notify("请使用桌面端检查更新");
      return Promise.resolve();
    }
    const running = current;
    const job = running || { errors: [], tools: null, done: null };
    const now = deps.now();
    const due = kind !== "startup" || now - readTime("lastCheck", now) > TOOLS_CHECK_INTERVAL_MS;
    if (due && !job.tools) job.tools = checkTools(deps, list, kind !== "startup", job.errors);
    if (running) return running.done;

    current = job;
    deps.setChecking(true);
    job.done = (async () => {
      try {
        const triggered = await checkProgram(deps, kind, job.errors);
        if (job.tools) await job.tools.catch(() => {});
        deps.setUpdateErrors(job.errors.join(" · "));
        if (kind === "manual" && !triggered) {
          deps.notify(job.errors.length > 0 ? "部分版本未能获取，请在更新管理中重试。" : "检查完成");
        }
      } finally {
        current = null;
        deps.setChecking(false);
      }
    })();
    return job.done;
  }

  return { checkUpdates };
}
