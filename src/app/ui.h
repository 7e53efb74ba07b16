// What the program needs of its user interface shell: events to the page, the main thread, the
// windows and the hidden analytics page. The webview shell implements it; so do the headless
// harness and the tests.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/log_text.h"

namespace rz::app {

// A window of the shell. Every operation may be called from any thread: the shell carries it
// out on the main thread and waits for it. Error texts are for logs only (`LogText`).
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual bool is_minimized() = 0;
  virtual bool is_visible() = 0;
  virtual LogResult<void> show() = 0;
  virtual LogResult<void> unminimize() = 0;
  virtual LogResult<void> set_focus() = 0;
  virtual LogResult<void> set_always_on_top(bool on_top) = 0;
  // Whether the window is kept above the others; a shell that cannot tell answers an error,
  // and callers then leave the setting alone.
  virtual LogResult<bool> is_always_on_top() { return log_failure("always-on-top state unknown"); }
};

class Ui {
 public:
  virtual ~Ui() = default;
  // Sends an event to every webview and listener. Never blocks on the page; events of one
  // sender arrive in the order they were sent. A lost event is not an error.
  virtual void emit(std::string_view event, const Value& payload) = 0;
  // Sends an event to one window's webview only.
  virtual void emit_to(std::string_view window, std::string_view event, const Value& payload) = 0;
  // Runs a function on the main thread, later.
  virtual void post(std::function<void()> fn) = 0;
  // The window with that label, or null when there is none.
  virtual Window* window(std::string_view label) = 0;
  // Shows the hidden analytics page of the state "guest" or "logged-in".
  virtual LogResult<void> show_analytics_page(std::string_view state) = 0;
  // Ends the event loop, and with it the program (after an update, for its restart). A shell
  // without an event loop of its own ignores it.
  virtual void quit() {}
};

}  // namespace rz::app
