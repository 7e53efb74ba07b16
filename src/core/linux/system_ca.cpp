#include "core/system_ca.h"

#include <curl/curl.h>

#include <fstream>
#include <sstream>

namespace rz {

std::string system_ca_certificates() {
  std::string path;
  if (CURL* probe = curl_easy_init()) {
    char* info = nullptr;
    if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &info) == CURLE_OK && info != nullptr) path = info;
    curl_easy_cleanup(probe);
  }
  if (path.empty()) path = "/etc/ssl/certs/ca-certificates.crt";
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return {};
  return std::move(out).str();
}

}  // namespace rz
