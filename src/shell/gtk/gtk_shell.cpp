#include "shell/gtk/gtk_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <thread>

#include "analytics/page.h"
#include "shell/config.h"
#include "shell/gtk/icon.h"
#include "shell/gtk/window_state.h"

namespace rz::shell::gtk {
namespace {

const char* const MESSAGE_HANDLER = "razozuz";

struct Posted {
  std::function<void()> fn;
};

gboolean run_posted(gpointer data) {
  std::unique_ptr<Posted> posted(static_cast<Posted*>(data));
  try {
    posted->fn();
  } catch (const std::exception& e) {
    std::cerr << "razozuz: " << e.what() << "\n";
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}

// Runs `fn` on the main thread and waits for its answer; runs it at once when already there.
template <class F>
auto on_main(F fn) -> decltype(fn()) {
  if (on_main_thread()) return fn();
  using R = decltype(fn());
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  post_to_main([promise, fn = std::move(fn)]() mutable {
    if constexpr (std::is_void_v<R>) {
      fn();
      promise->set_value();
    } else {
      promise->set_value(fn());
    }
  });
  return future.get();
}

// One answer for an app-scheme request.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& reason,
                    const std::string& content_type, const std::vector<std::pair<std::string, std::string>>& headers,
                    std::string body) {
  auto* bytes = new std::string(std::move(body));
  GInputStream* stream =
      g_memory_input_stream_new_from_data(bytes->data(), static_cast<gssize>(bytes->size()), [](gpointer) {});
  // The stream owns the text from here.
  g_object_set_data_full(G_OBJECT(stream), "rz-body", bytes, [](gpointer p) { delete static_cast<std::string*>(p); });
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(bytes->size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason.c_str());
  if (!content_type.empty()) webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  if (!content_type.empty()) soup_message_headers_replace(soup_headers, "Content-Type", content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void serve_app(WebKitURISchemeRequest* request, gpointer data) {
  const auto* assets = static_cast<const AssetServer*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  Response response = assets->serve(uri ? uri : "");
  finish_request(request, response.status, response.reason, response.content_type, response.headers,
                 std::move(response.body));
}

void serve_analytics(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  auto response = analytics::analytics_protocol(method ? method : "GET", uri ? uri : "");
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& [name, value] : response.headers) {
    if (name == "Content-Type") content_type = value;
    else headers.emplace_back(name, value);
  }
  finish_request(request, response.status, response.status == 200 ? "OK" : "Not Found", content_type, headers,
                 std::move(response.body));
}

// A view may navigate only to the pages `allowed` accepts; it never opens windows, and answers it
// cannot show (downloads) are refused.
gboolean decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, bool (*allowed)(const char*)) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && allowed(uri)) webkit_policy_decision_use(decision);
      else webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: webkit_policy_decision_ignore(decision); return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response)) webkit_policy_decision_use(decision);
      else webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    default: return FALSE;
  }
}

// The main view: only the app's own pages.
gboolean decide_main_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  return decide_policy(decision, type, [](const char* uri) { return is_app_page(uri); });
}

// The analytics view: only its own origin.
gboolean decide_analytics_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer) {
  return decide_policy(decision, type, [](const char* uri) { return analytics::is_own_origin(uri); });
}

GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean suppress_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer) { return TRUE; }

gboolean deny_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

void cancel_download(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  std::string text;
  if (jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    text = s ? s : "";
    g_free(s);
  }
  webkit_script_message_reply_ref(reply);
  JSCContext* context = jsc_value_get_context(value);
  g_object_ref(context);
  shell->on_message(text, reply, context);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new document starts with no subscriptions; the old one's die with it.
  if (event == WEBKIT_LOAD_STARTED) static_cast<Events*>(data)->forget("main");
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<GtkShell*>(data)->automation_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(PRODUCT_NAME).c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(std::string(version()).c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

// The program's icon on its windows (and any dialog it opens), at the sizes the window manager
// picks from.
void set_window_icon(GtkWidget* window) {
  GList* icons = logo_icon_list();
  if (!icons) {
    std::cerr << "razozuz: no window icon: cannot draw the logo\n";
    return;
  }
  gtk_window_set_icon_list(GTK_WINDOW(window), icons);
  gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

void quit_loop() {
  if (gtk_main_level() > 0) gtk_main_quit();
}

gboolean on_window_property(GtkWidget*, GdkEventProperty* event, gpointer shell) {
  if (event->atom == gdk_atom_intern_static_string("_NET_WM_STATE"))
    static_cast<GtkShell*>(shell)->window_state_changed();
  return FALSE;
}

}  // namespace

namespace {
std::atomic<std::thread::id> main_thread_id{};
}

void mark_main_thread() { main_thread_id = std::this_thread::get_id(); }

bool on_main_thread() { return std::this_thread::get_id() == main_thread_id.load(); }

void post_to_main(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new Posted{std::move(fn)}, nullptr);
}

// ---- window "main" ----

bool GtkWindowHandle::is_minimized() {
  return on_main([this] {
    GtkWidget* w = shell_.gtk_window();
    if (!w) return false;
    GdkWindow* gdk = gtk_widget_get_window(w);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}

bool GtkWindowHandle::is_visible() {
  return on_main([this] { return shell_.gtk_window() && gtk_widget_get_visible(shell_.gtk_window()); });
}

LogResult<void> GtkWindowHandle::show() {
  return on_main([this]() -> LogResult<void> {
    if (!shell_.gtk_window()) return log_failure("window closed");
    gtk_widget_show(shell_.gtk_window());
    return {};
  });
}

LogResult<void> GtkWindowHandle::unminimize() {
  return on_main([this]() -> LogResult<void> {
    if (!shell_.gtk_window()) return log_failure("window closed");
    gtk_window_deiconify(GTK_WINDOW(shell_.gtk_window()));
    return {};
  });
}

LogResult<void> GtkWindowHandle::set_focus() {
  return on_main([this]() -> LogResult<void> {
    if (!shell_.gtk_window()) return log_failure("window closed");
    gtk_window_present_with_time(GTK_WINDOW(shell_.gtk_window()), GDK_CURRENT_TIME);
    if (shell_.main_view()) gtk_widget_grab_focus(GTK_WIDGET(shell_.main_view()));
    return {};
  });
}

LogResult<void> GtkWindowHandle::set_always_on_top(bool on_top) {
  return on_main([this, on_top]() -> LogResult<void> {
    if (!shell_.gtk_window()) return log_failure("window closed");
    gtk_window_set_keep_above(GTK_WINDOW(shell_.gtk_window()), on_top ? TRUE : FALSE);
    return {};
  });
}

LogResult<bool> GtkWindowHandle::is_always_on_top() {
  return on_main([this]() -> LogResult<bool> {
    GtkWidget* w = shell_.gtk_window();
    if (!w) return log_failure("window closed");
    GdkWindow* gdk = gtk_widget_get_window(w);
    if (!gdk) return log_failure("window not realized");
    if (has_window_manager_state(gdk)) return shell_.kept_above();
    return (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ABOVE) != 0;
  });
}

LogResult<void> GtkWindowHandle::start_dragging() {
  return on_main([this]() -> LogResult<void> {
    GtkWidget* w = shell_.gtk_window();
    if (!w) return log_failure("window closed");
    GdkDisplay* display = gtk_widget_get_display(w);
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return log_failure("no pointer");
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(w), 1, x, y, gtk_get_current_event_time());
    return {};
  });
}

LogResult<void> GtkWindowHandle::toggle_maximize() {
  return on_main([this]() -> LogResult<void> {
    GtkWidget* w = shell_.gtk_window();
    if (!w) return log_failure("window closed");
    if (gtk_window_is_maximized(GTK_WINDOW(w))) gtk_window_unmaximize(GTK_WINDOW(w));
    else gtk_window_maximize(GTK_WINDOW(w));
    return {};
  });
}

// ---- the shell ----

GtkShell::GtkShell(ShellOptions options, const AssetServer& assets)
    : options_(std::move(options)),
      assets_(assets),
      events_([](std::function<void()> fn) { post_to_main(std::move(fn)); }, *this) {}

GtkShell::~GtkShell() = default;

void GtkShell::attach(const app::AppHandle& app) {
  bridge_ = std::make_unique<Bridge>(app, events_, *this, new_invoke_key());
}

WebKitWebContext* GtkShell::make_context(const std::optional<std::filesystem::path>& data) {
  WebKitWebsiteDataManager* manager = nullptr;
  if (data) {
    std::string base = data->string();
    std::string cache = (*data / "cache").string();
    manager = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                              cache.c_str(), nullptr);
  } else {
    manager = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

Status GtkShell::create_main_window() {
  if (!bridge_) return fail("the shell has no application");
  std::optional<std::filesystem::path> data;
  if (options_.data_dir) data = *options_.data_dir / "webview";
  context_ = make_context(data);
  webkit_web_context_register_uri_scheme(context_, std::string(APP_SCHEME).c_str(), serve_app,
                                         const_cast<AssetServer*>(&assets_), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(APP_SCHEME).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(APP_SCHEME).c_str());
  g_signal_connect(context_, "download-started", G_CALLBACK(cancel_download), nullptr);
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  content_ = webkit_user_content_manager_new();
  std::string script = bridge_script(bridge_->invoke_key());
  std::string pattern = std::string(APP_ORIGIN) + "/*";
  const gchar* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_, user_script);
  webkit_user_script_unref(user_script);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content_, MESSAGE_HANDLER, nullptr)) {
    return fail("cannot register the bridge's message handler");
  }
  g_signal_connect(content_, "script-message-with-reply-received::razozuz", G_CALLBACK(on_script_message), this);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_,
                                       "settings", settings, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  GdkRGBA white{MAIN_WINDOW.background[0] / 255.0, MAIN_WINDOW.background[1] / 255.0, MAIN_WINDOW.background[2] / 255.0,
                MAIN_WINDOW.background[3] / 255.0};
  webkit_web_view_set_background_color(view_, &white);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_main_policy), nullptr);
  g_signal_connect(view_, "create", G_CALLBACK(refuse_new_view), nullptr);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), &events_);
  if (options_.automation) {
    // The driver ends its session by closing the view; the page itself cannot close the window.
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer) { quit_loop(); }), nullptr);
  }

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(MAIN_WINDOW.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), MAIN_WINDOW.width, MAIN_WINDOW.height);
  GdkGeometry hints{};
  hints.min_width = MAIN_WINDOW.min_width;
  hints.min_height = MAIN_WINDOW.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (MAIN_WINDOW.center) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  set_window_icon(window_);
  // The on-top state follows the window's own state property, whoever changes it.
  gtk_widget_add_events(window_, GDK_PROPERTY_CHANGE_MASK);
  g_signal_connect(window_, "property-notify-event", G_CALLBACK(on_window_property), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* self = static_cast<GtkShell*>(data);
                     self->window_ = nullptr;
                     self->overlay_ = nullptr;
                     self->view_ = nullptr;
                     self->analytics_view_ = nullptr;
                     quit_loop();
                   }),
                   this);

  overlay_ = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay_), GTK_WIDGET(view_));
  gtk_container_add(GTK_CONTAINER(window_), overlay_);

  std::string url = std::string(APP_ORIGIN) + "/" + std::string(MAIN_WINDOW.url);
  webkit_web_view_load_uri(view_, url.c_str());
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return ok();
}

void GtkShell::window_state_changed() {
  GdkWindow* gdk = window_ ? gtk_widget_get_window(window_) : nullptr;
  kept_above_ = gdk && window_manager_keeps_above(gdk);
}

WebKitWebView* GtkShell::automation_view() {
  if (automation_view_given_ || !view_) return nullptr;
  automation_view_given_ = true;
  return view_;
}

void GtkShell::on_message(const std::string& text, void* reply_ptr, void* context_ptr) {
  auto* reply = static_cast<WebKitScriptMessageReply*>(reply_ptr);
  auto* context = static_cast<JSCContext*>(context_ptr);
  // The page's promise is settled on the main thread, whichever thread answers.
  struct Pending {
    Pending(WebKitScriptMessageReply* r, JSCContext* c) : reply(r), context(c) {}
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    ~Pending() {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    }
  };
  auto pending = std::make_shared<Pending>(reply, context);
  lib::Responder responder([pending](const lib::ReplyText& answer) {
    std::string message = reply_message(answer);
    post_to_main([pending, message = std::move(message)] {
      JSCValue* value = jsc_value_new_string(pending->context, message.c_str());
      webkit_script_message_reply_return_value(pending->reply, value);
      g_object_unref(value);
    });
  });
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  bridge_->handle(text, uri ? uri : "", "main", responder);
}

void GtkShell::emit(std::string_view event, const Value& payload) { events_.emit("", event, payload); }

void GtkShell::emit_to(std::string_view window, std::string_view event, const Value& payload) {
  events_.emit(window, event, payload);
}

void GtkShell::post(std::function<void()> fn) { post_to_main(std::move(fn)); }

app::Window* GtkShell::window(std::string_view label) { return shell_window(label); }

Window* GtkShell::shell_window(std::string_view label) {
  if (label != MAIN_WINDOW.label) return nullptr;
  bool exists = on_main([this] { return window_ != nullptr; });
  return exists ? &handle_ : nullptr;
}

void GtkShell::deliver(std::string_view window, std::string_view event, std::string_view payload_json) {
  if (window != MAIN_WINDOW.label || !view_) return;
  std::string script = event_dispatch_script(event, payload_json);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkShell::open(std::string_view, const DialogOptions& options, std::function<void(Value)> done) {
  GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = options.title ? *options.title : (options.directory ? "选择文件夹" : "选择文件");
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), window_ ? GTK_WINDOW(window_) : nullptr, action, "选择", "取消");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.multiple ? TRUE : FALSE);
  if (options.default_path)
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), options.default_path->c_str());
  struct State {
    std::function<void(Value)> done;
    bool multiple;
  };
  auto* state = new State{std::move(done), options.multiple};
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
                     std::unique_ptr<State> state(static_cast<State*>(data));
                     Value chosen(nullptr);
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                       Value paths = Value::array();
                       for (GSList* it = files; it; it = it->next) {
                         paths.push_back(std::string(static_cast<char*>(it->data)));
                         g_free(it->data);
                       }
                       g_slist_free(files);
                       if (state->multiple) chosen = paths;
                       else if (!paths.empty()) chosen = paths[0];
                     }
                     state->done(std::move(chosen));
                     g_object_unref(dialog);
                   }),
                   state);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

bool GtkShell::create_analytics_view() {
  if (!options_.data_dir || !overlay_) return false;
  analytics_context_ = make_context(*options_.data_dir / "analytics");
  // The scheme lives on this context only: the app's own view cannot reach it.
  webkit_web_context_register_uri_scheme(analytics_context_, std::string(analytics::SCHEME).c_str(), serve_analytics,
                                         nullptr, nullptr);
  g_signal_connect(analytics_context_, "download-started", G_CALLBACK(cancel_download), nullptr);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // No user content manager of the app's: no bridge script and no message handler here.
  analytics_view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", analytics_context_, "settings", settings, nullptr));
  g_object_unref(settings);
  g_signal_connect(analytics_view_, "decide-policy", G_CALLBACK(decide_analytics_policy), nullptr);
  g_signal_connect(analytics_view_, "create", G_CALLBACK(refuse_new_view), nullptr);
  g_signal_connect(analytics_view_, "script-dialog", G_CALLBACK(suppress_dialog), nullptr);
  g_signal_connect(analytics_view_, "permission-request", G_CALLBACK(deny_permission), nullptr);
  GtkWidget* widget = GTK_WIDGET(analytics_view_);
  gtk_widget_set_name(widget, "analytics");
  gtk_widget_set_size_request(widget, 1, 1);
  gtk_widget_set_halign(widget, GTK_ALIGN_START);
  gtk_widget_set_valign(widget, GTK_ALIGN_START);
  gtk_widget_set_opacity(widget, 0.0);
  gtk_widget_set_can_focus(widget, FALSE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), widget);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay_), widget, TRUE);
  gtk_widget_show(widget);
  return true;
}

LogResult<void> GtkShell::show_analytics_page(std::string_view state) {
  if (!on_main_thread()) {
    std::string copy(state);
    post_to_main([this, copy] { (void)show_analytics_page(copy); });
    return {};
  }
  analytics_logged_in_ = state == "logged-in";
  if (analytics_busy_) return {};
  analytics_busy_ = true;
  struct Release {
    bool& busy;
    ~Release() { busy = false; }
  } release{analytics_busy_};
  if (!analytics_view_ && !create_analytics_view()) return log_failure("cannot create the analytics view");
  std::string url(analytics::page_url(analytics_logged_in_));
  webkit_web_view_load_uri(analytics_view_, url.c_str());
  return {};
}

void GtkShell::run() { gtk_main(); }

void GtkShell::quit() {
  post_to_main([] { quit_loop(); });
}

// ---- clipboard ----

LogResult<std::optional<std::string>> SystemClipboard::read_text() {
  if (on_main_thread()) {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    if (!text) return std::optional<std::string>();
    std::string copy(text);
    g_free(text);
    return std::optional<std::string>(std::move(copy));
  }
  auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
  auto future = promise->get_future();
  post_to_main([promise] {
    auto* held = new std::shared_ptr<std::promise<std::optional<std::string>>>(promise);
    gtk_clipboard_request_text(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        [](::GtkClipboard*, const gchar* text, gpointer data) {
          std::unique_ptr<std::shared_ptr<std::promise<std::optional<std::string>>>> held(
              static_cast<std::shared_ptr<std::promise<std::optional<std::string>>>*>(data));
          (*held)->set_value(text ? std::optional<std::string>(text) : std::nullopt);
        },
        held);
  });
  if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    return log_failure("the clipboard did not answer");
  }
  return future.get();
}

}  // namespace rz::shell::gtk
