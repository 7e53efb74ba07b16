#include "shell/bridge.h"

#include "core/crypto.h"
#include "lib/args.h"
#include "lib/dispatch.h"
#include "shell/config.h"
#include "shell/permissions.h"

namespace rz::shell {
namespace {

// Kept free of anything that changes per run, so its digest is a constant of the build.
constexpr std::string_view BRIDGE_SCRIPT = R"js((function (key) {
  "use strict";
  if (window.top !== window) return;
  if (location.protocol !== "app:" || location.host !== "localhost") return;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.razozuz;
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var listeners = new Map();
  var nextId = 1;
  function text(e) {
    if (typeof e === "string") return e;
    return String(e && e.message !== undefined ? e.message : e);
  }
  function invoke(cmd, args) {
    var message;
    try {
      message = JSON.stringify({ key: key, cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(text(e));
    }
    return post(message).then(function (reply) {
      var answer = JSON.parse(reply);
      if (answer.ok) return answer.value;
      throw answer.error;
    }, function (e) {
      throw text(e);
    });
  }
  function listen(event, handler) {
    if (typeof handler !== "function") return Promise.reject("handler must be a function");
    var name = String(event);
    var id = nextId++;
    listeners.set(id, { event: name, handler: handler });
    return invoke("plugin:event|listen", { event: name, handler: id }).then(function () {
      return function unlisten() {
        if (!listeners.delete(id)) return Promise.resolve();
        return invoke("plugin:event|unlisten", { event: name, eventId: id });
      };
    }, function (e) {
      listeners.delete(id);
      throw e;
    });
  }
  function dispatch(event, payload) {
    listeners.forEach(function (entry) {
      if (entry.event !== event) return;
      try {
        entry.handler(payload);
      } catch (e) {
        setTimeout(function () { throw e; });
      }
    });
  }
  Object.defineProperty(window, "__RAZOZUZ__", {
    value: Object.freeze({ invoke: invoke, listen: listen }),
    writable: false, configurable: false, enumerable: false
  });
  Object.defineProperty(window, "__RAZOZUZ_IPC__", {
    value: Object.freeze({ dispatch: dispatch }),
    writable: false, configurable: false, enumerable: false
  });
}))js";

std::string quoted(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> string_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::int64_t> integer_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value || !value->is_number_integer()) return std::nullopt;
  return value->get<std::int64_t>();
}

Result<DialogOptions> dialog_options(const Json& args) {
  // The options arrive as {"options": {...}}; a bare options object is taken as well.
  const Json* options = member(args, "options");
  const Json& o = options ? *options : args;
  if (!o.is_object()) return fail("invalid args `options` for command `open`");
  DialogOptions result;
  auto flag = [&](std::string_view key, bool& out) -> bool {
    const Json* value = member(o, key);
    if (!value || value->is_null()) return true;
    if (!value->is_boolean()) return false;
    out = value->get<bool>();
    return true;
  };
  auto text = [&](std::string_view key, std::optional<std::string>& out) -> bool {
    const Json* value = member(o, key);
    if (!value || value->is_null()) return true;
    if (!value->is_string()) return false;
    out = value->get<std::string>();
    return true;
  };
  if (!flag("directory", result.directory) || !flag("multiple", result.multiple) || !text("title", result.title) ||
      !text("defaultPath", result.default_path)) {
    return fail("invalid args `options` for command `open`");
  }
  return result;
}

}  // namespace

std::string_view bridge_script_body() { return BRIDGE_SCRIPT; }

std::string bridge_script(std::string_view invoke_key) {
  return std::string(BRIDGE_SCRIPT) + "(" + quoted(invoke_key) + ");";
}

std::string event_dispatch_script(std::string_view event, std::string_view payload_json) {
  return "window.__RAZOZUZ_IPC__&&window.__RAZOZUZ_IPC__.dispatch(" + quoted(event) + "," + std::string(payload_json) +
         ");";
}

std::string reply_message(const lib::ReplyText& reply) {
  return reply.ok ? "{\"ok\":true,\"value\":" + reply.json + "}" : "{\"ok\":false,\"error\":" + reply.json + "}";
}

std::string new_invoke_key() { return to_hex(random_bytes(32)); }

bool is_app_page(std::string_view uri) {
  // The slash after the host makes "app://localhost.example/" and "app://localhost:1/" fail.
  std::string prefix = std::string(APP_ORIGIN) + "/";
  return uri.starts_with(prefix);
}

void Bridge::handle(std::string_view message, std::string_view page_uri, std::string_view window,
                    lib::Responder reply) {
  // The arguments sit one level below the message's own object.
  CappedJson read = parse_json_capped(message, MAX_ARGUMENT_DEPTH + 1);
  const Json& parsed = read.value;
  auto key = string_member(parsed, "key");
  auto cmd = string_member(parsed, "cmd");
  if (parsed.is_discarded() || !key || !cmd) {
    reply(fail("invalid IPC message"));
    return;
  }
  // Every call proves it comes from the script this run placed in an app page.
  if (*key != key_) {
    reply(fail("invalid invoke key"));
    return;
  }
  if (!is_app_page(page_uri)) {
    reply(fail("origin not allowed"));
    return;
  }
  if (read.too_deep) {
    // Refused before anything copies or walks the value.
    const auto& at = read.too_deep_at;
    if (at.size() >= 2 && at[0] == "args") reply(fail(lib::arguments_too_deep_message(*cmd, at[1])));
    else reply(fail("invalid IPC message"));
    return;
  }
  Json args = Json::object();
  if (const Json* given = member(parsed, "args")) {
    if (!given->is_object()) {
      reply(fail("invalid IPC message"));
      return;
    }
    args = *given;
  }
  if (cmd->starts_with("plugin:")) {
    plugin(*cmd, args, window, reply);
    return;
  }
  lib::Request request{*cmd, std::move(args), std::string(window), reply};
  if (!lib::invoke_dispatch(app_, request)) {
    reply(fail(lib::command_not_found_message(*cmd)));
  }
}

void Bridge::plugin(const std::string& cmd, const Json& args, std::string_view window, const lib::Responder& reply) {
  if (plugin_access(cmd, window, true) != PluginAccess::Allowed) {
    reply(fail("Command " + cmd + " not allowed"));
    return;
  }
  auto window_call = [&](auto op) {
    Window* target = host_.shell_window(window);
    if (!target) {
      reply(fail("window not found"));
      return;
    }
    auto done = op(*target);
    if (!done) {
      reply(fail(done.error().text));
      return;
    }
    reply(Value(nullptr));
  };

  if (cmd == "plugin:app|version" || cmd == "plugin:app|shell_version") {
    reply(Value(std::string(version())));
  } else if (cmd == "plugin:app|name") {
    reply(Value(std::string(PRODUCT_NAME)));
  } else if (cmd == "plugin:app|identifier") {
    reply(Value(std::string(IDENTIFIER)));
  } else if (cmd == "plugin:event|listen") {
    auto event = string_member(args, "event");
    auto id = integer_member(args, "handler");
    if (!event || !is_valid_event_name(*event)) return reply(fail("invalid args `event` for command `listen`"));
    if (!id) return reply(fail("invalid args `handler` for command `listen`"));
    events_.listen(window, *event, *id);
    reply(Value(*id));
  } else if (cmd == "plugin:event|unlisten") {
    auto event = string_member(args, "event");
    auto id = integer_member(args, "eventId");
    if (!event || !is_valid_event_name(*event)) return reply(fail("invalid args `event` for command `unlisten`"));
    if (!id) return reply(fail("invalid args `eventId` for command `unlisten`"));
    events_.unlisten(window, *event, *id);
    reply(Value(nullptr));
  } else if (cmd == "plugin:event|emit" || cmd == "plugin:event|emit_to") {
    auto event = string_member(args, "event");
    if (!event || !is_valid_event_name(*event)) return reply(fail("invalid args `event` for command `emit`"));
    std::string target;
    if (cmd == "plugin:event|emit_to") {
      const Json* given = member(args, "target");
      if (given && given->is_string()) target = given->get<std::string>();
      else if (given && given->is_object() && string_member(*given, "label")) target = *string_member(*given, "label");
      else return reply(fail("invalid args `target` for command `emit_to`"));
    }
    const Json* payload = member(args, "payload");
    Value value = payload ? Value::parse(payload->dump()) : Value(nullptr);
    events_.emit(target, *event, value);
    reply(Value(nullptr));
  } else if (cmd == "plugin:dialog|open") {
    auto options = dialog_options(args);
    if (!options) return reply(fail(options.error()));
    host_.dialog().open(window, *options, [reply](Value chosen) { reply(std::move(chosen)); });
  } else if (cmd == "plugin:window|start_dragging") {
    window_call([](Window& w) { return w.start_dragging(); });
  } else if (cmd == "plugin:window|internal_toggle_maximize") {
    window_call([](Window& w) { return w.toggle_maximize(); });
  } else {
    reply(fail("Command " + cmd + " not supported"));
  }
}

}  // namespace rz::shell
