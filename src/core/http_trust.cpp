#include "core/http_trust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "core/system_ca.h"

namespace rz::http::detail {

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(out).str();
}

// The system's CA certificates as PEM text, read once.
namespace {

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

}  // namespace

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

}  // namespace rz::http::detail
