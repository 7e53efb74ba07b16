// The webview shell as the program sees it. One backend is built here (GTK 3 + WebKitGTK, in
// gtk/); another (WebView2) can be written against the same small interface:
//   Shell         the program's UI (app::Ui) plus the event loop
//   Window        a window of the shell, with the two operations the page asks for itself
//   EventSink     delivers one queued event into a window's page, on the main thread
//   FolderDialog  the system's file and folder picker
//   Clipboard     the system clipboard's text (a platform port)
//   Opener        the default browser and file manager (a platform port)
//   Bridge        the page's calls into native code (bridge.h)
//   SingleInstance  one running program per user (single_instance.h)
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/ui.h"
#include "core/json.h"
#include "platform/clipboard.h"
#include "platform/opener.h"

namespace rz::shell {

using Clipboard = platform::Clipboard;
using Opener = platform::Opener;

class Window : public app::Window {
 public:
  // Moves the window with the pointer, as a press on the page's drag regions asks.
  virtual LogResult<void> start_dragging() = 0;
  virtual LogResult<void> toggle_maximize() = 0;
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Called on the main thread, in the order the events were sent.
  virtual void deliver(std::string_view window, std::string_view event, std::string_view payload_json) = 0;
};

struct DialogOptions {
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> title;
  std::optional<std::string> default_path;
};

class FolderDialog {
 public:
  virtual ~FolderDialog() = default;
  // Shows the picker over `window`, on the main thread. `done` gets null when the user cancels,
  // the chosen path, or (multiple) a list of paths.
  virtual void open(std::string_view window, const DialogOptions& options, std::function<void(Value)> done) = 0;
};

class Shell : public app::Ui {
 public:
  // Runs the event loop until the last window closes.
  virtual void run() = 0;
};

}  // namespace rz::shell
