#include "desktop/branch.h"

#include <chrono>
#include <future>

#include "app/progress.h"
#include "catalog/directory.h"
#include "core/http.h"
#include "desktop/messages.h"
#include "download/hosts.h"
#include "download/messages.h"
#include "download/node.h"
#include "download/sources.h"
#include "download/workbuddy.h"

namespace rz::desktop {
namespace {

constexpr auto CANCEL_POLL = std::chrono::milliseconds(80);

// Runs `work` on the blocking pool and waits for it, looking at the cancel flag first every
// time it wakes: a set flag wins even when the work is done at the same moment, and the work
// is then left to end on its own.
template <class T, class F>
download::FetchResult<T> race_cancel(const app::AppHandle& app, const std::atomic<bool>& cancel, F work) {
  using download::FetchFailure;
  auto promise = std::make_shared<std::promise<download::FetchResult<T>>>();
  auto future = promise->get_future();
  app.runtime().spawn_blocking([promise, work = std::move(work)]() mutable {
    try {
      promise->set_value(work());
    } catch (...) {
      promise->set_value(download::fetch_failed(FetchFailure::Network, download::DOWNLOAD_FAILED));
    }
  });
  for (;;) {
    if (cancel.load()) return download::fetch_failed(FetchFailure::Cancelled, download::CANCELLED);
    if (future.wait_for(CANCEL_POLL) == std::future_status::ready) {
      if (cancel.load()) return download::fetch_failed(FetchFailure::Cancelled, download::CANCELLED);
      return future.get();
    }
  }
}

// The request also watches the flag, so a lost race does not keep it open.
download::FetchResult<download::InstallerSource> node_source(const app::AppHandle& app,
                                                             const download::DownloadClient& client,
                                                             const std::string& base,
                                                             const std::shared_ptr<std::atomic<bool>>& cancel) {
  return race_cancel<download::InstallerSource>(app, *cancel, [client, base, cancel] {
    return download::node_installer_source(client, base, download::host_os(), cancel.get());
  });
}

Result<download::StagedInstaller> node_road(const app::AppHandle& app, const catalog::AppId& id, bool mirror,
                                            const download::DownloadClient& client,
                                            const std::shared_ptr<std::atomic<bool>>& cancel, std::string* source_url) {
  app::emit_download_progress(app, id.text(), STAGE_NODE_LTS);
  const std::string first = mirror ? download::node_mirror_base() : download::node_official_base();
  const std::string alternate = mirror ? download::node_official_base() : download::node_mirror_base();
  using download::FetchFailure;
  auto source = node_source(app, client, first, cancel);
  if (!source && (source.error().kind == FetchFailure::Cancelled || source.error().kind == FetchFailure::NotOfficial))
    return fail(std::move(source.error().message));
  if (source) {
    if (source_url) *source_url = source->url;
    auto staged = download::download_installer(app, id, *source, client, cancel);
    if (staged || staged.error().kind != FetchFailure::Network) return download::message_only(std::move(staged));
  }
  app::emit_download_progress(app, id.text(), STAGE_ALTERNATE_SOURCE);
  auto second = RZ_TRY(download::message_only(node_source(app, client, alternate, cancel)));
  if (source_url) *source_url = second.url;
  return download::message_only(download::download_installer(app, id, second, client, cancel));
}

}  // namespace

std::string workbuddy_update_url() { return "https://" + std::string(download::WORKBUDDY_UPDATE_HOST) + "/v2/update"; }

Result<download::InstallerSource> fetch_workbuddy_release(std::string_view os, std::string_view arch,
                                                          const std::atomic<bool>* cancel) {
  RZ_TRY(download::installer_file_name(catalog::Builtin::WorkBuddy, os, arch));
  http::Request request;
  // The platform text is letters, digits and "-" only: nothing to escape.
  request.url = workbuddy_update_url() + "?platform=workbuddy-" + download::workbuddy_platform(os, arch);
  request.https_only = true;
  request.max_redirects = 0;
  request.total_timeout = WORKBUDDY_UPDATE_TIMEOUT;
  request.connect_timeout = WORKBUDDY_UPDATE_TIMEOUT;
  request.max_body = 0;  // counted below, so that exactly the limit is still accepted
  request.cancel = cancel;
  std::string body;
  bool too_large = false;
  bool bad_status = false;
  auto ended = http::stream(
      request,
      [&](const http::Head& head) {
        bad_status = head.status != 200;
        return !bad_status;
      },
      [&](std::string_view chunk) {
        if (body.size() + chunk.size() > WORKBUDDY_UPDATE_LIMIT) {
          too_large = true;
          return false;
        }
        body.append(chunk);
        return true;
      });
  if (!ended || bad_status || too_large) return fail(download::WORKBUDDY_RELEASE_FAILED);
  return download::workbuddy_release(body, os, arch);
}

Result<download::StagedInstaller> fetch_installer(const app::AppHandle& app, const std::optional<catalog::Asset>& asset,
                                                  const catalog::AppId& id, bool mirror,
                                                  const download::DownloadClient& client,
                                                  const std::shared_ptr<std::atomic<bool>>& cancel,
                                                  std::string* source_url) {
  const catalog::InstallRoute route = id.route();
  if (route == catalog::InstallRoute::NodeLts) return node_road(app, id, mirror, client, cancel, source_url);
  download::InstallerSource source;
  if (asset) {
    source = download::InstallerSource{asset->url, asset->sha256};
  } else if (route == catalog::InstallRoute::VendorUpdate) {
    app::emit_download_progress(app, id.text(), STAGE_WORKBUDDY_LATEST);
    const std::string os(download::host_os());
    const std::string arch = download::app_arch(id);
    source = RZ_TRY(download::message_only(race_cancel<download::InstallerSource>(app, *cancel, [os, arch, cancel] {
      return download::of_kind(fetch_workbuddy_release(os, arch, cancel.get()), download::FetchFailure::Other);
    })));
  } else if (route == catalog::InstallRoute::FixedPackage) {
    source = download::InstallerSource{RZ_TRY(download::codex_app_url(download::host_os(), download::app_arch(id))),
                                       std::nullopt};
  } else {
    return fail(download::NO_INSTALLER_FOR_PLATFORM);
  }
  if (source_url) *source_url = source.url;
  return download::message_only(download::download_installer(app, id, source, client, cancel));
}

Result<std::optional<app::LastInstall>> install_desktop(const app::AppHandle& app, const BranchContext& context,
                                                        const catalog::App& record, bool mirror,
                                                        const std::shared_ptr<std::atomic<bool>>& cancel) {
  const catalog::AppId& id = record.id;
  std::optional<catalog::Asset> asset = catalog::platform_asset(record, download::native_arch());
  RZ_TRY(download::installer_file_name(id, download::host_os(), download::app_arch(id)));
  download::DownloadClient client = RZ_TRY(download::download_client(id));
  std::string source_url;
  download::StagedInstaller staged =
      RZ_TRY(fetch_installer(app, id.route() == catalog::InstallRoute::NodeLts ? std::nullopt : asset, id, mirror,
                             client, cancel, &source_url));
  if (cancel->load()) return fail(download::CANCELLED);  // dropping `staged` deletes it
  // Without vendor installers no publisher is checked: the download checked the runtime
  // archive's hash, and unpacking is the next stage.
  if (context.ports.vendor_installers) app::emit_download_progress(app, id.text(), STAGE_VERIFYING);

  FinishContext finish{context.ports, context.runtime, runtime_folder_name(source_url)};
  auto shared = std::make_shared<download::StagedInstaller>(std::move(staged));
  auto answer = app.runtime().run_blocking(
      [&app, finish, id, shared, cancel] { return finish_install(app, finish, id, std::move(*shared), *cancel); });
  if (!answer) return fail(CHECK_INTERRUPTED);
  return std::move(*answer);
}

}  // namespace rz::desktop
