// The shell on GTK 3 + WebKitGTK 4.1: window "main" with its webview on the app scheme, the
// bridge's message handler, event delivery, the folder picker, the clipboard and the hidden
// analytics page. Everything here runs on the GTK main thread unless it says otherwise.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "shell/assets.h"
#include "shell/bridge.h"
#include "shell/events.h"
#include "shell/shell.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;

namespace rz::shell::gtk {

// The thread that runs the GTK main loop: the one that calls this, once, before anything else.
void mark_main_thread();
// Whether the caller is on the GTK main thread.
bool on_main_thread();
// Runs `fn` on the main thread later (any thread).
void post_to_main(std::function<void()> fn);

struct ShellOptions {
  bool automation = false;                        // WebKitWebDriver may drive the window (tests only)
  std::optional<std::filesystem::path> data_dir;  // <local app data>/<identifier>; absent: nothing kept
};

class GtkShell;

class GtkWindowHandle final : public Window {
 public:
  explicit GtkWindowHandle(GtkShell& shell) : shell_(shell) {}
  std::string label() const override { return "main"; }
  bool is_minimized() override;
  bool is_visible() override;
  LogResult<void> show() override;
  LogResult<void> unminimize() override;
  LogResult<void> set_focus() override;
  LogResult<void> set_always_on_top(bool on_top) override;
  LogResult<bool> is_always_on_top() override;
  LogResult<void> start_dragging() override;
  LogResult<void> toggle_maximize() override;

 private:
  GtkShell& shell_;
};

class GtkShell final : public Shell, public BridgeHost, public EventSink, public FolderDialog {
 public:
  GtkShell(ShellOptions options, const AssetServer& assets);
  ~GtkShell() override;

  // Connects the bridge to the application; before the window is made.
  void attach(const app::AppHandle& app);
  // Makes window "main" from the window configuration and loads the page. Main thread, after
  // gtk_init.
  Status create_main_window();

  // app::Ui
  void emit(std::string_view event, const Value& payload) override;
  void emit_to(std::string_view window, std::string_view event, const Value& payload) override;
  void post(std::function<void()> fn) override;
  app::Window* window(std::string_view label) override;
  LogResult<void> show_analytics_page(std::string_view state) override;
  void quit() override;
  void run() override;

  // BridgeHost
  Window* shell_window(std::string_view label) override;
  FolderDialog& dialog() override { return *this; }
  // EventSink
  void deliver(std::string_view window, std::string_view event, std::string_view payload_json) override;
  // FolderDialog
  void open(std::string_view window, const DialogOptions& options, std::function<void(Value)> done) override;

  GtkWidget* gtk_window() const { return window_; }
  WebKitWebView* main_view() const { return view_; }
  // Handles one script message of the page (called by the signal handler).
  void on_message(const std::string& text, void* reply, void* js_context);
  // The automation session asks for the window's view (once).
  WebKitWebView* automation_view();
  // The window's state property changed (main thread): its on-top state is read again.
  void window_state_changed();
  // Whether the window manager keeps window "main" on top, as its state property last said.
  bool kept_above() const { return kept_above_; }

 private:
  WebKitWebContext* make_context(const std::optional<std::filesystem::path>& data);
  bool create_analytics_view();

  ShellOptions options_;
  const AssetServer& assets_;
  Events events_;
  std::unique_ptr<Bridge> bridge_;
  GtkWindowHandle handle_{*this};
  GtkWidget* window_ = nullptr;
  GtkWidget* overlay_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool automation_view_given_ = false;
  bool kept_above_ = false;

  // The analytics page, main thread only.
  bool analytics_logged_in_ = false;
  bool analytics_busy_ = false;
  WebKitWebContext* analytics_context_ = nullptr;
  WebKitWebView* analytics_view_ = nullptr;
};

// The system clipboard's text. The read happens on the main thread; other threads wait for it.
class SystemClipboard final : public Clipboard {
 public:
  LogResult<std::optional<std::string>> read_text() override;
};

}  // namespace rz::shell::gtk
