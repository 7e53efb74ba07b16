#include "analytics/page.h"

#include "core/base64.h"
#include "core/crypto.h"
#include "core/url.h"

namespace rz::analytics {

std::string init_script(std::string_view site_id) {
  std::string id = "\"" + std::string(site_id) + "\"";
  return "LA.init({id:" + id + ",ck:" + id + "})";
}

std::string analytics_page_html(std::string_view site_id) {
  std::string script = init_script(site_id);
  Sha256 hash;
  hash.update(script);
  auto digest = hash.digest();
  std::string digest_b64 = base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
  std::string policy = "default-src 'none'; base-uri 'none'; form-action 'none'; script-src " +
                       std::string(SCRIPT_URL) + " 'sha256-" + digest_b64 + "'; connect-src " +
                       std::string(COLLECT_URL) + "; upgrade-insecure-requests";
  return "<!DOCTYPE html><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
         policy +
         "\">\n"
         "<title>Razozuz Desktop</title>\n"
         "<script id=\"LA_COLLECT\" src=\"" +
         std::string(SCRIPT_URL) +
         "\"></script>\n"
         "<script>" +
         script + "</script>";
}

ProtocolResponse analytics_protocol(std::string_view method, std::string_view uri) {
  ProtocolResponse response;
  if (method == "GET" && (uri == GUEST_URL || uri == LOGGED_IN_URL)) {
    response.status = 200;
    response.headers = {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}};
    response.body = analytics_page_html();
  }
  return response;
}

bool is_own_origin(std::string_view uri) {
  auto parsed = url::parse(uri);
  return parsed && parsed->scheme == SCHEME && parsed->host && *parsed->host == "localhost" && !parsed->port &&
         parsed->username.empty() && parsed->password.empty();
}

std::string_view page_url(bool logged_in) { return logged_in ? LOGGED_IN_URL : GUEST_URL; }

}  // namespace rz::analytics
