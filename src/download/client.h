// The HTTP client for installer and Node.js downloads: HTTPS only, fixed time-outs, and
// redirects followed one hop at a time, each hop judged by the allow-list of the application.
// Every hop is requested at the serialised form of the URL that passed the allow-list.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ids.h"
#include "core/http.h"
#include "core/result.h"

namespace rz::download {

struct DownloadClient {
  catalog::AppId id;  // the application whose allow-list judges redirects
  std::string arch;   // `app_arch` (id)
  std::chrono::milliseconds connect_timeout{12000};
  std::chrono::milliseconds stall_timeout{30000};    // longest wait for more data of an answer
  std::chrono::milliseconds total_timeout{3600000};  // per request, body included
};

// The client for an application, or "无法初始化下载服务".
Result<DownloadClient> download_client(const catalog::AppId& id);

struct GetOptions {
  std::vector<http::Header> headers;
  const std::atomic<bool>* cancel = nullptr;
  // Every hop runs on this kept connection when set (the pieces of one download reuse theirs).
  http::Connection* connection = nullptr;
};

// One GET of `url` (already allow-listed and serialised by the caller). A refused redirect
// fails with ErrorKind::Redirect. No size cap: the caller counts the body itself.
std::expected<http::Head, http::Error> client_get(const DownloadClient& client, const std::string& url,
                                                  const GetOptions& options,
                                                  const std::function<bool(const http::Head&)>& on_head,
                                                  const std::function<bool(std::string_view)>& on_data);

}  // namespace rz::download
