#include "core/http_hop.h"

#include <charconv>
#include <memory>

#include "core/http_trust.h"

namespace rz::http::detail {

bool cancelled(const Request& r) { return r.cancel != nullptr && r.cancel->load(); }

namespace {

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
  s.headers.push_back(
      Header{std::string(trim(content.substr(0, colon))), std::string(trim(content.substr(colon + 1)))});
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
    case CURLE_OPERATION_TIMEDOUT: return ErrorKind::Timeout;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return ErrorKind::Connect;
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
    case CURLE_USE_SSL_FAILED: return ErrorKind::Tls;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return ErrorKind::InvalidUrl;
    default: return ErrorKind::Network;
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
  if (r.connect_timeout.count() > 0)
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.connect_timeout.count()));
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
    if (!text) return failure(ErrorKind::Tls, "cannot read the CA file named by RAZOZUZ_CA_FILE");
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

}  // namespace

namespace {

// Drives the transfer of `e` until libcurl reports it done (its code) or `s.stop` is set.
std::expected<std::optional<CURLcode>, Error> drive(HopState& s, CURLM* multi_handle, CURL* e) {
  const Request& r = *s.request;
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
    auto wait = POLL_INTERVAL;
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
  return result;
}

// How a hop that was driven to its end ended, as run_hop answers it.
std::expected<void, Error> hop_outcome(const HopState& s, std::optional<CURLcode> result, Clock::time_point deadline) {
  const Request& r = *s.request;
  std::optional<long> status;
  if (s.head_done) status = s.head.status;
  switch (s.stop) {
    case Stop::Follow: return {};
    case Stop::TooLarge:
      return failure(ErrorKind::TooLarge, "the answer is larger than " + std::to_string(r.max_body) + " bytes", status);
    case Stop::Aborted:
      return failure(ErrorKind::Aborted, s.head_done ? "stopped by the caller" : "body before the head", status);
    case Stop::Cancelled: return failure(ErrorKind::Cancelled, "cancelled", status);
    case Stop::Stalled:
      return failure(ErrorKind::Timeout, "no data for " + std::to_string(r.stall_timeout.count()) + " ms", status);
    case Stop::None: break;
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

}  // namespace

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
  if (curl_multi_add_handle(multi_handle, e) != CURLM_OK)
    return failure(ErrorKind::Network, "cannot start the transfer");
  struct Detach {
    CURLM* m;
    CURL* e;
    ~Detach() { curl_multi_remove_handle(m, e); }
  } detach{multi_handle, e};

  auto result = drive(s, multi_handle, e);
  if (!result) return std::unexpected(std::move(result).error());
  return hop_outcome(s, *result, deadline);
}

}  // namespace rz::http::detail
