// A stand-in for the desktop program's script API, injected before the page
// loads. It records every call and answers from a script:
//   answers[cmd]         {ok: value} | {error: value} | {hold: true}
//   answers.detect[id]   the same, per app id (detect only)
// Held calls wait until the test calls window.__stub.release(cmd, id, answer).

export function installStub(script) {
  const calls = [];
  const listeners = {};
  const held = [];
  const answers = script.answers || {};

  function answerFor(cmd, args) {
    let entry = answers[cmd];
    if (cmd === "detect" && entry && !("ok" in entry) && !("error" in entry) && !("hold" in entry)) {
      entry = entry[args && args.id];
    }
    return entry || { ok: null };
  }

  window.__RAZOZUZ__ = {
    invoke(cmd, args) {
      calls.push({ cmd, args: args === undefined ? null : JSON.parse(JSON.stringify(args)) });
      const entry = answerFor(cmd, args);
      if (entry.hold) {
        return new Promise((resolve, reject) => held.push({ cmd, args, resolve, reject }));
      }
      if ("error" in entry) return Promise.reject(entry.error);
      return Promise.resolve(entry.ok);
    },
    listen(event, handler) {
      calls.push({ cmd: `listen:${event}`, args: null });
      (listeners[event] = listeners[event] || []).push(handler);
      return Promise.resolve(() => {
        listeners[event] = (listeners[event] || []).filter((h) => h !== handler);
      });
    },
  };

  window.__stub = {
    calls,
    setAnswer(cmd, entry) {
      answers[cmd] = entry;
    },
    emit(event, payload) {
      for (const handler of listeners[event] || []) handler(payload);
    },
    heldCount(cmd) {
      return held.filter((h) => h.cmd === cmd).length;
    },
    release(cmd, id, entry) {
      const index = held.findIndex((h) => h.cmd === cmd && (id == null || (h.args && h.args.id === id)));
      if (index < 0) return false;
      const [call] = held.splice(index, 1);
      if ("error" in entry) call.reject(entry.error);
      else call.resolve(entry.ok);
      return true;
    },
  };
}
