// The HTTP client over libcurl's multi interface: a request runs as one hop per URL
// (core/http_hop.h) and this part follows the redirects between hops, rewriting the method and
// dropping the credentials the way a browser does. A `Connection` is a multi handle kept between
// requests, whose connection cache holds the open connection.
#include "core/http.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "core/http_detail.h"
#include "core/http_hop.h"

namespace rz::http {

using namespace detail;

namespace {

std::mutex settings_mutex;
std::optional<Settings> settings_in_force;
Settings environment_settings;

}  // namespace

// ---- kept connections and shared TLS sessions --------------------------------------------------

TlsSessions::TlsSessions() : impl_(std::make_unique<Impl>()) {
  global_init();
  impl_->share = curl_share_init();
  if (impl_->share == nullptr) return;
  curl_share_setopt(impl_->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
  curl_share_setopt(impl_->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
  curl_share_setopt(impl_->share, CURLSHOPT_USERDATA, impl_.get());
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

TlsSessions::~TlsSessions() {
  if (impl_->share != nullptr) curl_share_cleanup(impl_->share);
}

std::shared_ptr<TlsSessions> TlsSessions::create() { return std::shared_ptr<TlsSessions>(new TlsSessions()); }

Connection::Connection(std::shared_ptr<TlsSessions> sessions) : impl_(std::make_unique<Impl>()) {
  global_init();
  impl_->sessions = std::move(sessions);
  impl_->multi.reset(curl_multi_init());
}

Connection::~Connection() { impl_->multi.reset(); }

namespace {

// ---- URLs -------------------------------------------------------------------------------------

struct UrlHandle {
  CURLU* h = curl_url();
  ~UrlHandle() { curl_url_cleanup(h); }
  UrlHandle() = default;
  UrlHandle(const UrlHandle&) = delete;
  UrlHandle& operator=(const UrlHandle&) = delete;

  std::optional<std::string> get(CURLUPart part, unsigned flags = 0) const {
    char* out = nullptr;
    if (curl_url_get(h, part, &out, flags) != CURLUE_OK || out == nullptr) return std::nullopt;
    std::string text(out);
    curl_free(out);
    return text;
  }
};

struct ParsedUrl {
  std::string scheme;  // lower case
  std::string origin;  // scheme://host:port, for comparing origins
};

std::optional<ParsedUrl> parse_url(const std::string& url) {
  UrlHandle u;
  if (u.h == nullptr) return std::nullopt;
  if (curl_url_set(u.h, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  auto scheme = u.get(CURLUPART_SCHEME);
  auto host = u.get(CURLUPART_HOST);
  auto port = u.get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || host->empty()) return std::nullopt;
  const std::string s = to_ascii_lower(*scheme);
  return ParsedUrl{s, s + "://" + to_ascii_lower(*host) + ":" + port.value_or("")};
}

// `location` resolved against `base`, the way a browser reads a Location header.
std::optional<std::string> resolve(const std::string& base, const std::string& location) {
  UrlHandle u;
  if (u.h == nullptr) return std::nullopt;
  if (curl_url_set(u.h, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  if (curl_url_set(u.h, CURLUPART_URL, location.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
    return std::nullopt;
  return u.get(CURLUPART_URL);
}

// ---- redirects -------------------------------------------------------------------------------

bool same_origin(const std::string& a, const std::string& b) {
  auto pa = parse_url(a);
  auto pb = parse_url(b);
  return pa && pb && pa->origin == pb->origin;
}

// Checks a URL about to be requested.
std::expected<void, Error> check_url(const std::string& url, const Request& r, ErrorKind scheme_error) {
  auto parsed = parse_url(url);
  if (!parsed)
    return failure(scheme_error == ErrorKind::Redirect ? ErrorKind::Redirect : ErrorKind::InvalidUrl,
                   "not an absolute URL: " + url);
  if (parsed->scheme != "http" && parsed->scheme != "https")
    return failure(scheme_error, "unsupported scheme " + parsed->scheme);
  if (r.https_only && parsed->scheme != "https") return failure(ErrorKind::NotHttps, "not an https URL: " + url);
  return {};
}

}  // namespace

std::optional<std::string> find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& h : headers)
    if (equal_ignoring_ascii_case(h.name, name)) return h.value;
  return std::nullopt;
}

const char* to_string(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::InvalidUrl: return "invalid-url";
    case ErrorKind::NotHttps: return "not-https";
    case ErrorKind::Timeout: return "timeout";
    case ErrorKind::Connect: return "connect";
    case ErrorKind::Tls: return "tls";
    case ErrorKind::TooLarge: return "too-large";
    case ErrorKind::Redirect: return "redirect";
    case ErrorKind::Cancelled: return "cancelled";
    case ErrorKind::Aborted: return "aborted";
    case ErrorKind::Network: return "network";
  }
  return "network";
}

std::expected<Head, Error> stream(const Request& request, const std::function<bool(const Head&)>& on_head,
                                  const std::function<bool(std::string_view)>& on_data) {
  global_init();
  const auto start = Clock::now();
  const auto deadline = start + request.total_timeout;
  if (cancelled(request)) return failure(ErrorKind::Cancelled, "cancelled");
  if (auto ok = check_url(request.url, request, ErrorKind::InvalidUrl); !ok) return std::unexpected(ok.error());
  for (const auto& h : request.headers) {
    auto bad = [](const std::string& t) { return t.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos; };
    if (h.name.empty() || bad(h.name) || bad(h.value) || h.name.find(':') != std::string::npos)
      return failure(ErrorKind::InvalidUrl, "a header that would change the request: " + h.name);
  }

  std::string url = request.url;
  std::string method = request.method.empty() ? std::string("GET") : request.method;
  std::optional<std::string> body = request.body;
  std::vector<Header> headers = request.headers;

  for (int hop = 0;; ++hop) {
    HopState s;
    s.request = &request;
    s.on_head = &on_head;
    s.on_data = &on_data;
    s.url = url;
    s.may_follow = request.max_redirects > 0;
    auto ran = run_hop(s, method, body, headers, deadline);
    if (!ran) return std::unexpected(std::move(ran).error());
    if (s.stop != Stop::Follow) return std::move(s.head);

    if (hop >= request.max_redirects)
      return failure(ErrorKind::Redirect, "more than " + std::to_string(request.max_redirects) + " redirects");
    auto next = resolve(url, *s.location);
    if (!next) return failure(ErrorKind::Redirect, "unusable Location: " + *s.location);
    if (request.allow_redirect && !request.allow_redirect(*next))
      return failure(ErrorKind::Redirect, "redirect refused: " + *next);
    if (auto ok = check_url(*next, request, ErrorKind::Redirect); !ok) return std::unexpected(ok.error());
    if (cancelled(request)) return failure(ErrorKind::Cancelled, "cancelled");

    if ((s.status == 303 && method != "HEAD") || ((s.status == 301 || s.status == 302) && method == "POST")) {
      method = "GET";
      body.reset();
      drop_header(headers, "content-type");
      drop_header(headers, "content-length");
    }
    if (!same_origin(url, *next)) {
      drop_header(headers, "authorization");
      drop_header(headers, "cookie");
    }
    url = std::move(*next);
  }
}

std::expected<Response, Error> fetch(const Request& request) {
  Response response;
  auto head = stream(request, nullptr, [&](std::string_view chunk) {
    response.body.append(chunk);
    return true;
  });
  if (!head) return std::unexpected(std::move(head).error());
  response.status = head->status;
  response.headers = std::move(head->headers);
  response.url = std::move(head->url);
  return response;
}

Settings current_settings() {
  std::lock_guard lock(settings_mutex);
  if (settings_in_force) return *settings_in_force;
  return environment_settings;
}

void set_environment_settings(Settings settings) {
  std::lock_guard lock(settings_mutex);
  environment_settings = std::move(settings);
}

void set_settings(Settings settings) {
  std::lock_guard lock(settings_mutex);
  settings_in_force = std::move(settings);
}

}  // namespace rz::http
