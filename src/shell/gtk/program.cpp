#include "shell/program.h"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib/application.h"
#include "platform/linux/system_ports.h"
#include "presets/inbox.h"
#include "shell/assets.h"
#include "shell/bridge.h"
#include "shell/config.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/single_instance.h"
#include "updater/installer.h"

namespace rz::shell {
namespace {

constexpr int START_FAILURE = 101;
constexpr std::size_t CONTEXT_STACK = 8 * 1024 * 1024;
constexpr const char* START_FAILED = "无法启动 Razozuz";

// What the shell is built from: the embedded files and the policy their HTML is served with.
struct AppContext {
  std::span<const EmbeddedAsset> assets;
  std::string html_policy;
};

AppContext generate_context() {
  AppContext context;
  context.assets = embedded_assets();
  bool has_index = false;
  for (const auto& asset : context.assets) has_index = has_index || asset.path == "/index.html";
  if (!has_index) throw std::runtime_error("the embedded frontend has no /index.html");
  std::string digest = csp_script_digest(bridge_script_body());
  context.html_policy = html_content_security_policy(std::span<const std::string>(&digest, 1));
  return context;
}

// The context is built on a thread of its own with an 8 MiB stack; the caller waits for it.
std::optional<AppContext> build_context() {
  struct Job {
    std::optional<AppContext> context;
    std::string error;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, CONTEXT_STACK);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        try {
          job->context = generate_context();
        } catch (const std::exception& e) {
          job->error = e.what();
        } catch (...) {
          job->error = "unknown error";
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return std::nullopt;
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::cerr << "the generated application context failed during its creation: " << job.error << "\n";
  }
  return std::move(job.context);
}

std::string current_dir() {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  return error ? std::string() : path.string();
}

}  // namespace

int run_program(int argc, char** argv) {
  gtk::mark_main_thread();
  StartArgs start = read_start_args(argc, argv);
  const std::vector<std::string>& args = start.args;
  bool automation = start.automation;

  std::optional<AppContext> context = build_context();
  if (!context) return START_FAILURE;
  AssetServer assets(context->assets, context->html_policy);

  static platform::SystemPorts system;
  static gtk::SystemClipboard clipboard;
  platform::Ports ports = system.ports(clipboard, system.opener());

  gtk::ShellOptions options;
  options.automation = automation;
  if (auto data = ports.folders.local_app_data()) options.data_dir = *data / std::string(IDENTIFIER);
  gtk::GtkShell shell(options, assets);
  std::unique_ptr<lib::Application> application;

  // Plugins, in this order: single instance, clipboard, dialog, opener, updater.
  // 1. Single instance: a later start hands its command line over and ends here.
  std::unique_ptr<SingleInstance> single;
  std::filesystem::path dir = single_instance_dir(ports.env.get("XDG_RUNTIME_DIR"), current_user_id());
  if (auto ready = prepare_private_dir(dir, current_user_id()); !ready) {
    std::cerr << "razozuz: no single-instance forwarding: " << ready.error() << "\n";
  } else {
    single = std::make_unique<SingleInstance>(dir);
    Forwarded mine;
    mine.args.push_back(start.program);
    mine.args.insert(mine.args.end(), args.begin(), args.end());
    mine.cwd = current_dir();
    auto role = single->start(mine, [&application](Forwarded second) {
      gtk::post_to_main([&application, second = std::move(second)] {
        // The working folder is not needed: a preset link carries everything.
        if (application) presets::deliver_preset_links(application->handle(), second.args);
      });
    });
    if (!role) {
      std::cerr << "razozuz: no single-instance forwarding: " << role.error() << "\n";
      single.reset();
    } else if (*role == SingleInstance::Role::Secondary) {
      return 0;
    }
  }

  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << START_FAILED << ": cannot open the display\n";
    return START_FAILURE;
  }
  // 2. Clipboard, 3. dialog and 4. opener are the shell's own (SystemClipboard, the GTK file
  // chooser, xdg-open); they need nothing more than the display.
  // 5. The updater is registered only with a release key. The update commands build their own
  //    updater from the same key; registering it here clears what an update cut short left
  //    beside the installed tree. With a blank key the slot stays empty.
  if (updater_enabled(RELEASE_PUBLIC_KEY)) {
    if (auto installer = updater::running_program_installer(updater::release_archive_unpacker())) {
      std::thread([installer = std::move(installer)] { installer->remove_leftovers(); }).detach();
    }
  }

  application = std::make_unique<lib::Application>(shell, ports, args);
  shell.attach(application->handle());
  if (auto made = shell.create_main_window(); !made) {
    std::cerr << START_FAILED << ": " << made.error() << "\n";
    return START_FAILURE;
  }
  // The setup hook runs once the window exists and before the first request is delivered.
  application->setup();
  shell.run();
  // The last window has closed, and the process ends here. Commands and the installer sweep
  // that are still running are abandoned, not awaited: tearing the application down would wait
  // for them (a task waiting on the ended main loop would wait forever), and they still use
  // the application and the shell.
  std::cout.flush();
  std::cerr.flush();
  std::quick_exit(0);
}

}  // namespace rz::shell
