// The HTTP client over libcurl's multi interface: one easy handle per hop, driven in a loop that
// wakes at least every 80 ms to look at the cancel flag and the stall clock. A `Connection` is a
// multi handle kept between requests, whose connection cache holds the open connection.
#include "core/http.h"
#include "core/system_ca.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <utility>

namespace rz::http {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollInterval{80};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string_view trim(std::string_view s) {
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool has_header(const std::vector<Header>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(), [&](const Header& h) { return iequals(h.name, name); });
}

void drop_header(std::vector<Header>& headers, std::string_view name) {
  std::erase_if(headers, [&](const Header& h) { return iequals(h.name, name); });
}

std::unexpected<Error> failure(ErrorKind kind, std::string detail, std::optional<long> status = std::nullopt) {
  return std::unexpected<Error>(Error{kind, std::move(detail), status});
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ---- settings ---------------------------------------------------------------------------------

std::mutex settings_mutex;
std::optional<Settings> settings_in_force;

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

// The system's CA certificates as PEM text, read once.
const std::string& system_ca_bundle() {
  static const std::string bundle = system_ca_certificates();
  return bundle;
}

// Adds every certificate of a PEM text to the store; false when the text holds none.
bool add_pem_certificates(X509_STORE* store, const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) return false;
  int added = 0;
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  ERR_clear_error();
  BIO_free(bio);
  return added > 0;
}

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};

// The trusted certificates (the system's bundle plus the extra PEM text), parsed once per extra
// text and shared by every connection: parsing the system bundle for each request costs tens of
// milliseconds, which a download of many ranges would pay again and again. The map holds one
// reference to each store until the process ends; a TLS context that took a store holds its own.
X509_STORE* shared_trust_store(const std::string& extra_pem) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<X509_STORE, StoreFree>> stores;
  std::lock_guard lock(mutex);
  auto it = stores.find(extra_pem);
  if (it != stores.end()) return it->second.get();
  std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
  if (!store) return nullptr;
  add_pem_certificates(store.get(), system_ca_bundle());
  if (!extra_pem.empty()) add_pem_certificates(store.get(), extra_pem);
  return stores.emplace(extra_pem, std::move(store)).first->second.get();
}

// Hands the shared store to the TLS context libcurl is about to use.
CURLcode install_trust_store(CURL*, void* ssl_ctx, void* store) {
  if (!store) return CURLE_SSL_CERTPROBLEM;
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

}  // namespace

// ---- kept connections and shared TLS sessions --------------------------------------------------

struct TlsSessions::Impl {
  CURLSH* share = nullptr;
  std::mutex locks[CURL_LOCK_DATA_LAST];

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) { static_cast<Impl*>(user)->locks[data].unlock(); }
};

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

struct Connection::Impl {
  std::shared_ptr<TlsSessions> sessions;  // outlives the multi handle, whose connections use it
  std::unique_ptr<CURLM, MultiDeleter> multi;
};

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
  std::string s;
  for (char c : *scheme) s.push_back(lower(c));
  std::string h;
  for (char c : *host) h.push_back(lower(c));
  return ParsedUrl{s, s + "://" + h + ":" + port.value_or("")};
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

// ---- one hop ----------------------------------------------------------------------------------

enum class Stop { None, Follow, TooLarge, Aborted, Cancelled, Stalled };

struct HopState {
  const Request* request = nullptr;
  const std::function<bool(const Head&)>* on_head = nullptr;
  const std::function<bool(std::string_view)>* on_data = nullptr;
  CURL* easy = nullptr;
  std::string url;
  bool may_follow = false;  // a redirect answer ends this hop instead of being the answer

  std::vector<Header> headers;  // of the answer being received
  bool head_done = false;       // the final answer's head was handed to on_head
  long status = 0;
  std::optional<std::string> location;  // set when this hop ends in a redirect to follow
  std::uint64_t received = 0;
  Clock::time_point last_byte;
  Stop stop = Stop::None;
  Head head;
};

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::uint64_t> parse_length(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool cancelled(const Request& r) { return r.cancel != nullptr && r.cancel->load(); }

// The blank line after a head: decide whether this is the answer, a redirect to follow or a
// provisional 1xx answer. False ends the transfer.
bool end_of_head(HopState& s) {
  long code = 0;
  curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &code);
  if (code < 200) {  // 100 Continue, 103 Early Hints: the real head follows
    s.headers.clear();
    return true;
  }
  s.status = code;
  if (s.may_follow && is_redirect(code)) {
    if (auto loc = find_header(s.headers, "location")) {
      s.location = std::string(trim(*loc));
      s.stop = Stop::Follow;  // the redirect's body is of no interest
      return false;
    }
  }
  s.head.status = code;
  s.head.headers = std::move(s.headers);
  s.headers.clear();
  s.head.url = s.url;
  bool chunked = false;
  if (auto te = find_header(s.head.headers, "transfer-encoding")) chunked = !trim(*te).empty();
  if (!chunked)
    if (auto cl = find_header(s.head.headers, "content-length")) s.head.content_length = parse_length(*cl);
  s.head_done = true;
  if (s.request->max_body != 0 && s.head.content_length && *s.head.content_length > s.request->max_body) {
    s.stop = Stop::TooLarge;
    return false;
  }
  if (cancelled(*s.request)) {
    s.stop = Stop::Cancelled;
    return false;
  }
  if (*s.on_head && !(*s.on_head)(s.head)) {
    s.stop = Stop::Aborted;
    return false;
  }
  return true;
}

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto& s = *static_cast<HopState*>(user);
  const size_t n = size * count;
  s.last_byte = Clock::now();
  if (s.head_done) return n;  // trailers of a chunked body: not kept
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {  // a status line starts a new head
    s.headers.clear();
    return n;
  }
  std::string_view content = trim(line);
  if (content.empty()) return end_of_head(s) ? n : 0;
  if ((line.front() == ' ' || line.front() == '\t') && !s.headers.empty()) {  // folded continuation
    s.headers.back().value += " ";
    s.headers.back().value += content;
    return n;
  }
  auto colon = content.find(':');
  if (colon == std::string_view::npos) return n;
  s.headers.push_back(Header{std::string(trim(content.substr(0, colon))), std::string(trim(content.substr(colon + 1)))});
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& s = *static_cast<HopState*>(user);
  const size_t n = size * count;
  s.last_byte = Clock::now();
  if (n == 0) return 0;
  if (!s.head_done) {  // a body without a head ends the hop as malformed
    s.stop = Stop::Aborted;
    return 0;
  }
  if (cancelled(*s.request)) {
    s.stop = Stop::Cancelled;
    return 0;
  }
  s.received += n;
  if (s.request->max_body != 0 && s.received > s.request->max_body) {
    s.stop = Stop::TooLarge;
    return 0;
  }
  if (*s.on_data && !(*s.on_data)(std::string_view(data, n))) {
    s.stop = Stop::Aborted;
    return 0;
  }
  return n;
}

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool append(Slist& list, const std::string& item) {
  curl_slist* next = curl_slist_append(list.get(), item.c_str());
  if (next == nullptr) return false;
  list.release();
  list.reset(next);
  return true;
}

ErrorKind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return ErrorKind::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return ErrorKind::Connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
      return ErrorKind::Tls;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return ErrorKind::InvalidUrl;
    default:
      return ErrorKind::Network;
  }
}

struct Prepared {
  Slist headers;
  Slist connect_to;
};

// Everything one hop needs of libcurl besides the URL and the callbacks.
std::expected<void, Error> configure(CURL* e, const Request& r, const std::string& method,
                                     const std::optional<std::string>& body, const std::vector<Header>& headers,
                                     Clock::time_point deadline, Prepared& p) {
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (r.connect_timeout.count() > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connect_timeout.count()));
  if (r.total_timeout.count() > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return failure(ErrorKind::Timeout, "total time-out reached");
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
  }
  if (r.accept_encoding) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, r.accept_encoding->c_str());

  if (method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (method != "POST") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (body || method == "POST") {
    const std::string& bytes = body ? *body : std::string();
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, bytes.c_str());
  }

  Slist list;
  for (const auto& h : headers) {
    std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
    if (!append(list, line)) return failure(ErrorKind::Network, "out of memory");
  }
  // libcurl's own defaults that this client does not send unless asked.
  if (!has_header(headers, "accept") && !append(list, "Accept:")) return failure(ErrorKind::Network, "out of memory");
  if (!has_header(headers, "expect") && !append(list, "Expect:")) return failure(ErrorKind::Network, "out of memory");
  if ((body || method == "POST") && !has_header(headers, "content-type") && !append(list, "Content-Type:"))
    return failure(ErrorKind::Network, "out of memory");
  p.headers = std::move(list);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, p.headers.get());

  const Settings settings = current_settings();
  Slist connect_to;
  std::string_view rest = settings.connect_to;
  while (!rest.empty()) {
    auto semi = rest.find(';');
    std::string_view entry = trim(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    if (!entry.empty() && !append(connect_to, std::string(entry))) return failure(ErrorKind::Network, "out of memory");
  }
  p.connect_to = std::move(connect_to);
  if (p.connect_to) curl_easy_setopt(e, CURLOPT_CONNECT_TO, p.connect_to.get());

  std::string extra;
  if (!settings.ca_file.empty()) {
    auto text = read_file(settings.ca_file);
    if (!text) return failure(ErrorKind::Tls, "cannot read the CA file " + settings.ca_file);
    extra = std::move(*text);
  }
  X509_STORE* store = shared_trust_store(extra);
  if (!store) return failure(ErrorKind::Tls, "cannot build the trust store");
  // libcurl loads no CA file of its own; the shared store is put into each TLS context.
  curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, install_trust_store);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, store);
  return {};
}

struct EasyDeleter {
  void operator()(CURL* e) const { curl_easy_cleanup(e); }
};

// Runs one request to `s.url`. On return `s` tells how it ended; the error is set for failures
// other than a redirect to follow.
std::expected<void, Error> run_hop(HopState& s, const std::string& method, const std::optional<std::string>& body,
                                   const std::vector<Header>& headers, Clock::time_point deadline) {
  const Request& r = *s.request;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  // A request on a kept connection uses that connection's multi handle, whose cache keeps the
  // connection open for the next request.
  std::unique_ptr<CURLM, MultiDeleter> own_multi;
  CURLM* multi_handle = nullptr;
  CURLSH* share = nullptr;
  if (r.connection != nullptr) {
    multi_handle = r.connection->impl().multi.get();
    if (r.connection->impl().sessions) share = r.connection->impl().sessions->impl().share;
  } else {
    own_multi.reset(curl_multi_init());
    multi_handle = own_multi.get();
  }
  if (!easy || multi_handle == nullptr) return failure(ErrorKind::Network, "cannot create a libcurl handle");
  CURL* e = easy.get();
  s.easy = e;
  Prepared prepared;
  if (auto ok = configure(e, r, method, body, headers, deadline, prepared); !ok) return ok;
  if (share != nullptr) curl_easy_setopt(e, CURLOPT_SHARE, share);
  curl_easy_setopt(e, CURLOPT_URL, s.url.c_str());
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header_line);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &s);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &s);

  s.last_byte = Clock::now();
  if (curl_multi_add_handle(multi_handle, e) != CURLM_OK) return failure(ErrorKind::Network, "cannot start the transfer");
  struct Detach {
    CURLM* m;
    CURL* e;
    ~Detach() { curl_multi_remove_handle(m, e); }
  } detach{multi_handle, e};

  std::optional<CURLcode> result;
  while (!result) {
    if (cancelled(r)) {
      s.stop = Stop::Cancelled;
      break;
    }
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi_handle, &running);
    if (mc != CURLM_OK) return failure(ErrorKind::Network, std::string("libcurl: ") + curl_multi_strerror(mc));
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_handle, &queued))
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) result = msg->data.result;
    if (result || s.stop != Stop::None) break;
    auto wait = kPollInterval;
    if (r.stall_timeout.count() > 0) {
      auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.last_byte);
      if (idle >= r.stall_timeout) {
        s.stop = Stop::Stalled;
        break;
      }
      wait = std::min(wait, r.stall_timeout - idle + std::chrono::milliseconds(1));
    }
    mc = curl_multi_poll(multi_handle, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    if (mc != CURLM_OK) return failure(ErrorKind::Network, std::string("libcurl: ") + curl_multi_strerror(mc));
  }

  std::optional<long> status;
  if (s.head_done) status = s.head.status;
  switch (s.stop) {
    case Stop::Follow:
      return {};
    case Stop::TooLarge:
      return failure(ErrorKind::TooLarge, "the answer is larger than " + std::to_string(r.max_body) + " bytes", status);
    case Stop::Aborted:
      return failure(ErrorKind::Aborted, s.head_done ? "stopped by the caller" : "body before the head", status);
    case Stop::Cancelled:
      return failure(ErrorKind::Cancelled, "cancelled", status);
    case Stop::Stalled:
      return failure(ErrorKind::Timeout,
                     "no data for " + std::to_string(r.stall_timeout.count()) + " ms", status);
    case Stop::None:
      break;
  }
  if (result && *result != CURLE_OK) {
    std::string detail = std::string(curl_easy_strerror(*result));
    if (*result == CURLE_OPERATION_TIMEDOUT && r.total_timeout.count() > 0 && Clock::now() >= deadline)
      detail = "total time-out of " + std::to_string(r.total_timeout.count()) + " ms reached";
    return failure(kind_of(*result), detail, status);
  }
  if (!s.head_done) return failure(ErrorKind::Network, "the answer had no head");
  return {};
}

bool same_origin(const std::string& a, const std::string& b) {
  auto pa = parse_url(a);
  auto pb = parse_url(b);
  return pa && pb && pa->origin == pb->origin;
}

// Checks a URL about to be requested.
std::expected<void, Error> check_url(const std::string& url, const Request& r, ErrorKind scheme_error) {
  auto parsed = parse_url(url);
  if (!parsed) return failure(scheme_error == ErrorKind::Redirect ? ErrorKind::Redirect : ErrorKind::InvalidUrl,
                              "not an absolute URL: " + url);
  if (parsed->scheme != "http" && parsed->scheme != "https")
    return failure(scheme_error, "unsupported scheme " + parsed->scheme);
  if (r.https_only && parsed->scheme != "https") return failure(ErrorKind::NotHttps, "not an https URL: " + url);
  return {};
}

}  // namespace

std::optional<std::string> find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& h : headers)
    if (iequals(h.name, name)) return h.value;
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
  auto head = stream(
      request, nullptr,
      [&](std::string_view chunk) {
        response.body.append(chunk);
        return true;
      });
  if (!head) return std::unexpected(std::move(head).error());
  response.status = head->status;
  response.headers = std::move(head->headers);
  response.url = std::move(head->url);
  return response;
}

Settings settings_from_environment() {
  Settings s;
  if (const char* v = std::getenv("RAZOZUZ_CONNECT_TO")) s.connect_to = v;
  if (const char* v = std::getenv("RAZOZUZ_CA_FILE")) s.ca_file = v;
  return s;
}

Settings current_settings() {
  std::lock_guard lock(settings_mutex);
  if (!settings_in_force) settings_in_force = settings_from_environment();
  return *settings_in_force;
}

void set_settings(Settings settings) {
  std::lock_guard lock(settings_mutex);
  settings_in_force = std::move(settings);
}

}  // namespace rz::http
