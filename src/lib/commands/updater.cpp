#include <chrono>
#include <memory>
#include <thread>

#include "app/endpoints.h"
#include "app/progress.h"
#include "core/text.h"
#include "lib/commands/commands.h"
#include "updater/check.h"
#include "updater/installer.h"
#include "updater/messages.h"
#include "updater/platform.h"
#include "updater/update.h"

namespace rz::lib::cmd {
namespace {

constexpr std::string_view SELF = "self";
// How long the page has to receive the answer before the program ends for its restart.
constexpr std::chrono::milliseconds RESTART_DELAY{1500};

updater::UpdaterSettings settings() {
  return {app::RELEASE_PUBLIC_KEY, app::RELEASE_BASE, app::PROGRAM_VERSION, updater::platform_key()};
}

}  // namespace

Reply check_update(const AppHandle&) {
  if (trim_unicode_white_space(app::RELEASE_PUBLIC_KEY).empty()) {
    Value answer = Value::object();
    answer["enabled"] = false;
    return answer;
  }
  auto release = RZ_TRY(updater::build_updater(settings()));
  Value answer = Value::object();
  answer["enabled"] = true;
  if (release) {
    answer["version"] = release->version;
    answer["notes"] = release->notes ? Value(*release->notes) : Value(nullptr);
  }
  return answer;
}

Reply update_self(const AppHandle& app, const std::string& version) {
  auto job = app::take_long_job(app.jobs(), app.ports().fs, app.ports().folders);
  if (!job) return fail(job.error());
  app::emit_download_progress(app, SELF, updater::STAGE_CONFIRMING);

  auto configured = RZ_TRY(updater::configure_updater(settings()));
  auto release = RZ_TRY(updater::check_for_update(configured));
  if (!release || release->version != version) return fail(updater::VERSION_CHANGED_MESSAGE);

  auto data = app.ports().folders.local_app_data();
  if (!data) return fail(updater::INSTALL_FAILED_MESSAGE);
  std::filesystem::path download_dir = *data / std::string(app::APPLICATION_ID) / "updates";
  if (!app.ports().fs.create_directories(download_dir, platform::FileMode::OwnerOnly)) {
    return fail(updater::INSTALL_FAILED_MESSAGE);
  }
  auto installer = updater::running_program_installer(updater::release_archive_unpacker());

  updater::InstallSteps steps;
  steps.download_dir = download_dir;
  steps.installer = installer.get();
  steps.on_piece = [&app](std::uint64_t received, std::optional<std::uint64_t> total) {
    std::optional<double> percent;
    if (total) percent = static_cast<double>(received) * 100.0 / static_cast<double>(*total);
    app::emit_download_progress(app, SELF, updater::STAGE_DOWNLOADING, percent);
  };
  steps.on_downloaded = [&app] { app::emit_download_progress(app, SELF, updater::STAGE_INSTALLING); };
  RZ_CHECK(updater::download_and_install(configured, *release, steps));

  // The new version is in place: once the page has its answer, this program ends and the new
  // one starts in its place. The permit and the lock go with the program, so no job starts only
  // to be cut short by the restart.
  if (installer && installer->restart_after_exit()) {
    auto held = std::make_shared<app::LongJob>(std::move(*job));
    app.runtime().spawn_blocking([&app, held] {
      std::this_thread::sleep_for(RESTART_DELAY);
      app.ui().quit();
    });
  }
  return Value(nullptr);
}

}  // namespace rz::lib::cmd
