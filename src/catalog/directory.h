// The catalog's managed state: a readers-writer lock over the current catalog, through which
// every subsystem reads the applications. Readers hold the lock only while they copy what they
// need; the only writer is the signed refresh, which swaps the catalog whole.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/records.h"
#include "core/result.h"

namespace rz::app {
class AppHandle;
}

namespace rz::catalog {

// The lookup's answer for an id that names no visible application.
inline constexpr const char* APP_NOT_FOUND_MESSAGE = "未找到应用，请刷新应用中心。";

class Directory {
 public:
  explicit Directory(Catalog catalog) : catalog_(std::move(catalog)) {}
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  // Runs `fn(const Catalog&)` under the read lock and returns what it returns; `fn` must copy
  // what it keeps.
  template <class F>
  auto read(F&& fn) const {
    std::shared_lock lock(lock_);
    return fn(static_cast<const Catalog&>(catalog_));
  }

  // Runs `fn(Catalog&)` under the write lock.
  template <class F>
  auto write(F&& fn) {
    std::unique_lock lock(lock_);
    return fn(catalog_);
  }

 private:
  mutable std::shared_mutex lock_;
  Catalog catalog_;
};

// A new directory over the built-in catalog, after filling the CLI registry from it. The
// built-in text not reading stops the program ("invalid bundled catalog: ...").
std::shared_ptr<Directory> builtin_directory();

// Copies of the catalog's applications whose `hidden` is false, in catalog order.
std::vector<App> visible_apps(const Catalog& catalog);

// The visible applications of the registered directory.
std::vector<App> visible_apps(const app::AppHandle& app);

// A copy of the visible application with exactly this id, or APP_NOT_FOUND_MESSAGE.
Result<App> lookup_app(const app::AppHandle& app, const AppId& id);

// The instruction file of a command-line application: "AGENTS.md", "CLAUDE.md" or "GEMINI.md",
// or none (every other kind, or an `instructionFile` naming any other file).
std::optional<std::string> instruction_file(const App& app);

// The application's download for this computer: the asset keyed "windows-" + architecture,
// where the architecture is `native_arch` ("aarch64" or "x86_64") for an application whose
// record takes the native build (Codex App) and "x86_64" for every other application. No other
// key is tried.
std::optional<Asset> platform_asset(const App& app, std::string_view native_arch);

}  // namespace rz::catalog
