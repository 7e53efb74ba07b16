// In-memory stand-ins for the ports, and a UI that records what it is sent.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/ui.h"
#include "platform/ports.h"

namespace rz::test {

class FakeEnvironment final : public platform::Environment {
 public:
  std::map<std::string, std::string, std::less<>> vars;
  std::optional<std::string> get(std::string_view name) const override {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
};

class FakeFolders final : public platform::KnownFolders {
 public:
  std::optional<std::filesystem::path> profile_dir, local_app_data_dir, documents_dir, downloads_dir;
  std::optional<std::filesystem::path> profile() const override { return profile_dir; }
  std::optional<std::filesystem::path> local_app_data() const override { return local_app_data_dir; }
  std::optional<std::filesystem::path> documents() const override { return documents_dir; }
  std::optional<std::filesystem::path> downloads() const override { return downloads_dir; }
};

// Entries in a map; `fail_with` turns every call into a store failure.
class MemoryCredentialStore final : public platform::CredentialStore {
 public:
  std::map<std::string, std::string, std::less<>> entries;
  std::optional<std::string> fail_with;
  platform::CredentialResult<std::optional<std::string>> read(std::string_view entry) override;
  platform::CredentialResult<void> write_text(std::string_view entry, std::string_view text) override;
  platform::CredentialResult<void> write_bytes(std::string_view entry, std::string_view bytes) override;
  platform::CredentialResult<bool> remove(std::string_view entry) override;

 private:
  std::mutex mutex_;
};

class FakeClock final : public platform::Clock {
 public:
  std::chrono::steady_clock::time_point steady{};
  std::chrono::system_clock::time_point wall{};
  // Runs first in every now(): lets a test hold the caller there, or make it throw.
  std::function<void()> on_now;
  std::chrono::steady_clock::time_point now() const override {
    if (on_now) on_now();
    return steady;
  }
  std::chrono::system_clock::time_point wall_now() const override { return wall; }
};

class FakeClipboard final : public platform::Clipboard {
 public:
  std::optional<std::string> text;
  std::optional<std::string> error;
  LogResult<std::optional<std::string>> read_text() override {
    if (error) return log_failure(*error);
    return text;
  }
};

class RecordingOpener final : public platform::Opener {
 public:
  std::vector<std::string> opened;
  bool fail = false;
  LogResult<void> open_url(std::string_view url) override;
  LogResult<void> open_path(const std::filesystem::path& path) override;

 private:
  std::mutex mutex_;
};

struct RecordedEvent {
  std::string window;  // empty when sent to every window
  std::string name;
  Value payload;
};

class FakeWindow final : public app::Window {
 public:
  std::string name = "main";
  bool minimized = false, visible = true, on_top = false, focused = false;
  std::string label() const override { return name; }
  bool is_minimized() override { return minimized; }
  bool is_visible() override { return visible; }
  LogResult<void> show() override {
    visible = true;
    return {};
  }
  LogResult<void> unminimize() override {
    minimized = false;
    return {};
  }
  LogResult<void> set_focus() override {
    focused = true;
    return {};
  }
  bool fail_set_on_top = false;
  int set_on_top_calls = 0;
  LogResult<void> set_always_on_top(bool value) override {
    ++set_on_top_calls;
    if (fail_set_on_top) return log_failure("refused");
    on_top = value;
    return {};
  }
  LogResult<bool> is_always_on_top() override { return on_top; }
};

// Runs posted functions at once on the caller's thread.
class RecordingUi final : public app::Ui {
 public:
  FakeWindow main_window;
  std::vector<std::string> analytics_pages;
  // Makes emit() throw, as a shell that refuses an event would fail.
  bool refuse_events = false;
  void emit(std::string_view event, const Value& payload) override;
  void emit_to(std::string_view window, std::string_view event, const Value& payload) override;
  void post(std::function<void()> fn) override { fn(); }
  app::Window* window(std::string_view label) override { return label == "main" ? &main_window : nullptr; }
  LogResult<void> show_analytics_page(std::string_view state) override;
  std::vector<RecordedEvent> events();

 private:
  std::mutex mutex_;
  std::vector<RecordedEvent> events_;
};

// The desktop ports of a machine without vendor desktop applications (what Linux is), so
// command tests answer the same on every system: no signature can be checked, nothing is
// installed or running, no script starts. The environment is the process's own.
class NoDesktopApps {
 public:
  NoDesktopApps();
  ~NoDesktopApps();
  NoDesktopApps(const NoDesktopApps&) = delete;
  NoDesktopApps& operator=(const NoDesktopApps&) = delete;
  platform::DesktopPorts ports() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Every port as a fake, with the system's real file system.
struct FakePorts {
  FakeFolders folders;
  FakeEnvironment env;
  MemoryCredentialStore credentials;
  std::unique_ptr<platform::SecureFs> fs;
  FakeClock clock;
  FakeClipboard clipboard;
  RecordingOpener opener;
  NoDesktopApps no_desktop_apps;
  // Desktop ports of a test's own (`emplace` them before the ports are handed out); without
  // them, `no_desktop_apps`.
  std::optional<platform::DesktopPorts> desktop;
  FakePorts();
  platform::Ports ports() {
    return platform::Ports{folders, env,       credentials, *fs,
                           clock,   clipboard, opener,      desktop.value_or(no_desktop_apps.ports())};
  }
};

}  // namespace rz::test
