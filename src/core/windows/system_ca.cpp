#include "core/system_ca.h"

#include <windows.h>

#include <wincrypt.h>

#include "core/base64.h"

namespace rz {

// The "ROOT" store of the user (which includes the machine's roots), each certificate as PEM.
std::string system_ca_certificates() {
  HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
  if (!store) return {};
  std::string pem;
  PCCERT_CONTEXT cert = nullptr;
  while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
    std::string der(reinterpret_cast<const char*>(cert->pbCertEncoded), cert->cbCertEncoded);
    std::string body = base64_encode(der);
    pem += "-----BEGIN CERTIFICATE-----\n";
    for (std::size_t i = 0; i < body.size(); i += 64) pem += body.substr(i, 64) + "\n";
    pem += "-----END CERTIFICATE-----\n";
  }
  CertCloseStore(store, 0);
  return pem;
}

}  // namespace rz
