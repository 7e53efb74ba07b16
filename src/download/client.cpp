#include "download/client.h"

#include <optional>

#include "core/text.h"
#include "core/url.h"
#include "download/messages.h"
#include "download/sources.h"

namespace rz::download {
namespace {

using Clock = std::chrono::steady_clock;

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::unexpected<http::Error> error(http::ErrorKind kind, std::string detail) {
  return std::unexpected(http::Error{kind, std::move(detail), std::nullopt});
}

}  // namespace

Result<DownloadClient> download_client(const catalog::AppId& id) {
  DownloadClient client;
  try {
    client.id = id;
    client.arch = app_arch(id);
  } catch (...) {
    return fail(CLIENT_INIT_FAILED);
  }
  return client;
}

std::expected<http::Head, http::Error> client_get(const DownloadClient& client, const std::string& url,
                                                  const GetOptions& options,
                                                  const std::function<bool(const http::Head&)>& on_head,
                                                  const std::function<bool(std::string_view)>& on_data) {
  const auto deadline = Clock::now() + client.total_timeout;
  auto current = url::parse(url);
  if (!current) return error(http::ErrorKind::InvalidUrl, "not a URL: " + url);
  std::string target = url;
  for (int visited = 1;; ++visited) {
    http::Request request;
    request.url = target;
    request.headers = options.headers;
    request.https_only = true;
    request.connect_timeout = client.connect_timeout;
    request.stall_timeout = client.stall_timeout;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return error(http::ErrorKind::Timeout, "total time-out reached");
    request.total_timeout = left;
    request.max_redirects = 0;
    request.max_body = 0;
    request.cancel = options.cancel;
    request.connection = options.connection;

    // A redirect is followed only when its Location reads as a URL; otherwise the 3xx answer
    // is the answer, as with any other status.
    std::optional<url::Url> next;
    auto head = http::stream(
        request,
        [&](const http::Head& h) {
          if (is_redirect(h.status)) {
            if (auto loc = h.header("location")) {
              next = url::parse(trim_ascii_white_space(*loc), &*current);
              if (next) return false;
            }
          }
          return on_head ? on_head(h) : true;
        },
        [&](std::string_view chunk) { return on_data ? on_data(chunk) : true; });
    if (!next) return head;

    if (!redirect_policy(client.id, client.arch, *next, visited))
      return error(http::ErrorKind::Redirect, std::string(NOT_OFFICIAL_SOURCE) + ": " + next->href());
    current = std::move(next);
    target = current->href();
  }
}

}  // namespace rz::download
