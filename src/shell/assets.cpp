#include "shell/assets.h"

#include <brotli/decode.h>

#include "core/base64.h"
#include "core/crypto.h"
#include "shell/config.h"
#include "shell/content_types.h"

namespace rz::shell {

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  // One byte more than expected tells a stream that is too long from one that fits exactly.
  std::string out(asset.size + 1, '\0');
  std::size_t decoded = out.size();
  BrotliDecoderResult result =
      BrotliDecoderDecompress(asset.brotli.size(), reinterpret_cast<const uint8_t*>(asset.brotli.data()), &decoded,
                              reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.size) return std::nullopt;
  out.resize(decoded);
  return out;
}

const std::string* Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::string csp_script_digest(std::string_view script) {
  Sha256 hash;
  hash.update(script);
  auto digest = hash.digest();
  return "'sha256-" + base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) +
         "'";
}

std::string html_content_security_policy(std::span<const std::string> script_digests) {
  std::string policy(CONTENT_SECURITY_POLICY);
  if (script_digests.empty()) return policy;
  std::string extra;
  for (const auto& digest : script_digests) extra += " " + digest;
  constexpr std::string_view directive = "script-src 'self'";
  std::size_t at = policy.find(directive);
  policy.insert(at + directive.size(), extra);
  return policy;
}

const EmbeddedAsset* AssetServer::find(std::string_view path) const {
  for (const auto& asset : table_) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

Response AssetServer::serve(std::string_view uri) const {
  Response response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(APP_ORIGIN));
  std::string prefix = std::string(APP_ORIGIN) + "/";
  const EmbeddedAsset* asset = nullptr;
  if (uri.starts_with(prefix)) {
    std::string_view path = uri.substr(prefix.size() - 1);
    path = path.substr(0, path.find_first_of("?#"));
    asset = find(path);
  }
  std::optional<std::string> body;
  if (asset) body = decompress(*asset);
  if (!body) {
    response.status = 404;
    response.reason = "Not Found";
    response.content_type = "text/plain; charset=utf-8";
    return response;
  }
  response.content_type = std::string(asset->content_type);
  if (asset->content_type == HTML_CONTENT_TYPE) {
    response.headers.emplace_back("Content-Security-Policy", html_policy_);
  }
  response.body = std::move(*body);
  return response;
}

}  // namespace rz::shell
