// The trust store of the HTTP client: the system's CA certificates plus an extra PEM file,
// parsed once per extra text and shared by every request and connection.
#pragma once

#include <curl/curl.h>
#include <openssl/x509.h>

#include <filesystem>
#include <optional>
#include <string>

namespace rz::http::detail {

// A whole file's bytes; absent when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// The shared store for the extra PEM text (empty for none); null when none could be made.
// The store lives until the process ends.
X509_STORE* shared_trust_store(const std::string& extra_pem);

// libcurl's TLS context hook: puts the store given as `store` into the context.
CURLcode install_trust_store(CURL*, void* ssl_ctx, void* store);

}  // namespace rz::http::detail
