// The frontend's files as the build embeds them (Brotli-compressed, looked up by exact path) and
// how the app scheme answers a request for one of them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rz::shell {

struct EmbeddedAsset {
  std::string_view path;          // "/index.html", "/assets/index-abc.js"
  std::string_view content_type;  // from the extension
  std::string_view brotli;        // the compressed bytes
  std::size_t size;               // the served (decompressed) size
};

// The table the build generated from the frontend's dist folder (tools/embed_assets).
std::span<const EmbeddedAsset> embedded_assets();

// The folder the build made the table from (the frontend's dist, or a placeholder page).
std::string_view embedded_assets_source();

// The decompressed bytes; absent when the stored bytes are not a Brotli stream of `size` bytes.
std::optional<std::string> decompress(const EmbeddedAsset& asset);

struct Response {
  int status = 200;
  std::string reason = "OK";
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  const std::string* header(std::string_view name) const;
};

// The policy served with every HTML file: the page's policy with the digests of the shell's
// own scripts added to script-src, in the policy's 'sha256-…' form.
std::string html_content_security_policy(std::span<const std::string> script_digests);

// The quoted 'sha256-…' source of a script's text.
std::string csp_script_digest(std::string_view script);

// Answers the app scheme: the path of `uri` (query and fragment dropped) is looked up exactly;
// HTML gets the policy; every answer carries Access-Control-Allow-Origin; 404 otherwise.
class AssetServer {
 public:
  AssetServer(std::span<const EmbeddedAsset> table, std::string html_policy)
      : table_(table), html_policy_(std::move(html_policy)) {}
  Response serve(std::string_view uri) const;
  const EmbeddedAsset* find(std::string_view path) const;
  const std::string& html_policy() const { return html_policy_; }
  std::span<const EmbeddedAsset> table() const { return table_; }

 private:
  std::span<const EmbeddedAsset> table_;
  std::string html_policy_;
};

}  // namespace rz::shell
