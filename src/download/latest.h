// The newest version an application could be installed at: a version fixed in the catalog,
// the Node.js LTS release, or the npm registry's latest release of the App's package.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "app/app_handle.h"
#include "catalog/records.h"
#include "core/result.h"
#include "download/messages.h"

namespace rz::download {

// "https://" + host + "/" + package + "/latest", the package name unchanged.
std::string registry_latest_url(std::string_view host, std::string_view package);

// `cancel`, when given, ends the npm registry's request soon after it is set (the answer is then
// the failure message); the install flow passes its cancel flag so that a stalled registry does
// not hold a cancelled job for the request's whole time-out.
Result<std::string> query_latest_version(const catalog::App& app, bool mirror,
                                         const std::atomic<bool>* cancel = nullptr);

// The body of the `latest` command: the lookup, then the query.
Result<std::string> latest_version(const app::AppHandle& handle, const catalog::AppId& id, bool mirror);

// The newest Node.js LTS version (major.minor.patch), from the mirror's index first when
// `mirror` is set, else from the official one, and from the other once when the first fails.
Result<std::string> latest_node_version(bool mirror);

}  // namespace rz::download
