#include "support/fakes.h"

#include <stdexcept>

#include "platform/desktop_apps.h"
#include "platform/no_desktop_apps.h"
#include "platform/system_ports.h"

namespace rz::test {

platform::CredentialResult<std::optional<std::string>> MemoryCredentialStore::read(std::string_view entry) {
  std::lock_guard lock(mutex_);
  if (fail_with) return std::unexpected(platform::CredentialError{*fail_with});
  auto it = entries.find(entry);
  if (it == entries.end()) return std::optional<std::string>{};
  return std::optional<std::string>(it->second);
}

platform::CredentialResult<void> MemoryCredentialStore::write_text(std::string_view entry, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (fail_with) return std::unexpected(platform::CredentialError{*fail_with});
  entries[std::string(entry)] = std::string(text);
  return {};
}

platform::CredentialResult<void> MemoryCredentialStore::write_bytes(std::string_view entry, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  if (fail_with) return std::unexpected(platform::CredentialError{*fail_with});
  entries[std::string(entry)] = std::string(bytes);
  return {};
}

platform::CredentialResult<bool> MemoryCredentialStore::remove(std::string_view entry) {
  std::lock_guard lock(mutex_);
  if (fail_with) return std::unexpected(platform::CredentialError{*fail_with});
  auto it = entries.find(entry);
  if (it == entries.end()) return false;
  entries.erase(it);
  return true;
}

LogResult<void> RecordingOpener::open_url(std::string_view url) {
  std::lock_guard lock(mutex_);
  if (fail) return log_failure("no browser");
  opened.emplace_back(url);
  return {};
}

LogResult<void> RecordingOpener::open_path(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (fail) return log_failure("no file manager");
  opened.push_back(path.string());
  return {};
}

void RecordingUi::emit(std::string_view event, const Value& payload) {
  if (refuse_events) throw std::runtime_error("event refused");
  std::lock_guard lock(mutex_);
  events_.push_back({"", std::string(event), payload});
}

void RecordingUi::emit_to(std::string_view window, std::string_view event, const Value& payload) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(window), std::string(event), payload});
}

LogResult<void> RecordingUi::show_analytics_page(std::string_view state) {
  std::lock_guard lock(mutex_);
  analytics_pages.emplace_back(state);
  return {};
}

std::vector<RecordedEvent> RecordingUi::events() {
  std::lock_guard lock(mutex_);
  return events_;
}

FakePorts::FakePorts() : fs(std::make_unique<platform::NativeSecureFs>()) {}

namespace {

class NoScripts final : public platform::ScriptRunner {
 public:
  platform::ScriptRun run(const platform::ScriptCommand&, std::chrono::milliseconds) override { return {}; }
};

}  // namespace

struct NoDesktopApps::Parts {
  NoScripts scripts;
  platform::NoTrustService trust;
  platform::NoAppQueries queries;
  platform::ProcessEnvironment env;
  platform::DesktopPorts ports{scripts, trust, queries, env, false};
};

NoDesktopApps::NoDesktopApps() : parts_(std::make_unique<Parts>()) {}
NoDesktopApps::~NoDesktopApps() = default;
platform::DesktopPorts NoDesktopApps::ports() const { return parts_->ports; }

}  // namespace rz::test
