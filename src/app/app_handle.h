// The application as a command body or subsystem sees it: the shell's UI, the OS ports, the
// pools and the managed states. It owns nothing; start-up builds it once.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>

#include "app/jobs.h"
#include "app/runtime.h"
#include "app/ui.h"
#include "platform/ports.h"

namespace rz::catalog {
class Directory;
}

namespace rz::app {

// The catalog's managed state, registered by the setup hook before any command is served.
class DirectorySlot {
 public:
  void set(std::shared_ptr<catalog::Directory> directory) {
    std::lock_guard lock(mutex_);
    directory_ = std::move(directory);
  }
  std::shared_ptr<catalog::Directory> get() const {
    std::lock_guard lock(mutex_);
    return directory_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<catalog::Directory> directory_;
};

struct States {
  Jobs jobs;
  InstallGuide install_guide;
  Inbox inbox;
  DirectorySlot directory;
};

class AppHandle {
 public:
  AppHandle(Ui& ui, platform::Ports ports, Runtime& runtime, States& states)
      : ui_(ui), ports_(ports), runtime_(runtime), states_(states) {}

  Ui& ui() const { return ui_; }
  const platform::Ports& ports() const { return ports_; }
  Runtime& runtime() const { return runtime_; }
  Jobs& jobs() const { return states_.jobs; }
  InstallGuide& install_guide() const { return states_.install_guide; }
  Inbox& inbox() const { return states_.inbox; }
  // The catalog; null only before the setup hook has run.
  std::shared_ptr<catalog::Directory> directory() const { return states_.directory.get(); }
  DirectorySlot& directory_slot() const { return states_.directory; }

  void emit(std::string_view event, const Value& payload) const { ui_.emit(event, payload); }

 private:
  Ui& ui_;
  platform::Ports ports_;
  Runtime& runtime_;
  States& states_;
};

}  // namespace rz::app
