// Start-up: the managed states, the pools and the handle every command gets, built once for
// the process by whichever shell runs the program (the webview shell or the headless harness).
#pragma once

#include <string>
#include <vector>

#include "app/app_handle.h"
#include "app/runtime.h"
#include "app/ui.h"
#include "platform/ports.h"

namespace rz::lib {

class Application {
 public:
  // `args` are the program's command-line arguments after the program name; exactly one that
  // is a preset link is kept in the inbox for the page.
  Application(app::Ui& ui, platform::Ports ports, const std::vector<std::string>& args);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const app::AppHandle& handle() const { return handle_; }

  // The setup hook, run once on the main thread before any command is delivered: registers the
  // catalog and starts the sweep of the installer and runtimes folders in the background.
  void setup();

 private:
  // The runtime is declared last so that it ends first: its pools finish the tasks and jobs
  // still running while the states and the handle they use are still there.
  app::States states_;
  app::AppHandle handle_;
  app::Runtime runtime_;
};

}  // namespace rz::lib
