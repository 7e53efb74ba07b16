// What the parts of the HTTP client share: small header and text helpers, the failure maker,
// libcurl's one-time set-up and the handles behind a kept connection.
#pragma once

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http.h"
#include "core/text.h"

namespace rz::http::detail {

using Clock = std::chrono::steady_clock;
inline constexpr std::chrono::milliseconds POLL_INTERVAL{80};

inline std::string_view trim(std::string_view s) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

inline bool has_header(const std::vector<Header>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const Header& h) { return equal_ignoring_ascii_case(h.name, name); });
}

inline void drop_header(std::vector<Header>& headers, std::string_view name) {
  std::erase_if(headers, [&](const Header& h) { return equal_ignoring_ascii_case(h.name, name); });
}

inline std::unexpected<Error> failure(ErrorKind kind, std::string detail, std::optional<long> status = std::nullopt) {
  return std::unexpected<Error>(Error{kind, std::move(detail), status});
}

inline void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

}  // namespace rz::http::detail

namespace rz::http {

struct TlsSessions::Impl {
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Impl*>(user)->locks[data].unlock(); }
};

struct Connection::Impl {
  std::shared_ptr<TlsSessions> sessions;  // outlives the multi handle, whose connections use it
  std::unique_ptr<CURLM, detail::MultiDeleter> multi;
};

}  // namespace rz::http
