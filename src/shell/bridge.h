// The page's way into native code. A script placed at document start in the app's own top
// frame defines `window.__RAZOZUZ__`:
//   invoke(cmd, args)      -> Promise: the command's value, or rejects with its message text
//   listen(event, handler) -> Promise of an unlisten function; handler(payload)
// Each call reaches `Bridge::handle` as one JSON text {key, cmd, args}; the per-run key and the
// page's origin are checked on every call before anything runs.
#pragma once

#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "lib/request.h"
#include "shell/events.h"
#include "shell/shell.h"

namespace rz::shell {

// The constant part of the page script: a function of the invoke key. Its digest goes into the
// HTML policy.
std::string_view bridge_script_body();
// The script as placed in the page, with this run's key.
std::string bridge_script(std::string_view invoke_key);
// The call that puts one event into the page.
std::string event_dispatch_script(std::string_view event, std::string_view payload_json);
// The text the page's promise receives for a reply.
std::string reply_message(const lib::ReplyText& reply);

// A fresh random key for one run (64 hex digits).
std::string new_invoke_key();

// Whether an address is a page of the app's own origin (scheme, host and no port, exactly).
bool is_app_page(std::string_view uri);

class BridgeHost {
 public:
  virtual ~BridgeHost() = default;
  virtual Window* shell_window(std::string_view label) = 0;
  virtual FolderDialog& dialog() = 0;
};

class Bridge {
 public:
  Bridge(const app::AppHandle& app, Events& events, BridgeHost& host, std::string invoke_key)
      : app_(app), events_(events), host_(host), key_(std::move(invoke_key)) {}

  const std::string& invoke_key() const { return key_; }

  // One message from the page in `window`, whose current address is `page_uri`. Runs on the
  // main thread; `reply` is answered exactly once, now or later, from any thread.
  void handle(std::string_view message, std::string_view page_uri, std::string_view window, lib::Responder reply);

 private:
  void plugin(const std::string& cmd, const Json& args, std::string_view window, const lib::Responder& reply);

  const app::AppHandle& app_;
  Events& events_;
  BridgeHost& host_;
  std::string key_;
};

}  // namespace rz::shell
