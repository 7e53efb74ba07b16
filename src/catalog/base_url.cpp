#include "catalog/base_url.h"

#include "core/text.h"
#include "core/url.h"

namespace rz::catalog {

namespace {

constexpr std::size_t MAX_BASE_URL_BYTES = 2048;

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

Result<std::string> parse_base_url(std::string_view text) {
  auto refuse = [] { return fail(std::string(BASE_URL_MESSAGE)); };

  const std::string_view trimmed = trim_unicode_white_space(text);
  const std::size_t separator = trimmed.find("://");
  if (separator == std::string_view::npos) return refuse();
  if (trimmed.size() > MAX_BASE_URL_BYTES) return refuse();

  const std::string scheme = to_ascii_lower(trimmed.substr(0, separator));
  if (scheme != "http" && scheme != "https") return refuse();

  const std::string_view after = trimmed.substr(separator + 3);
  const std::string_view authority = after.substr(0, after.find('/'));
  if (authority.empty() || authority.find('@') != std::string_view::npos) return refuse();

  if (trimmed.find_first_of("#?\\") != std::string_view::npos) return refuse();

  // White space anywhere, and control characters: the URL parser would strip C0 controls at
  // the ends and percent-encode them inside, so an address that the user cannot see whole
  // would otherwise be taken.
  const auto code_points = decode_utf8(trimmed);
  if (!code_points) return refuse();
  for (char32_t c : *code_points) {
    if (is_unicode_white_space(c) || is_control(c)) return refuse();
  }

  const auto url = url::parse(trimmed);
  if (!url || !url->host || url->host->empty()) return refuse();
  if (url->port && *url->port == 0) return refuse();
  std::string normal = url->href();
  if (normal.size() > MAX_BASE_URL_BYTES) return refuse();
  while (!normal.empty() && normal.back() == '/') normal.pop_back();
  return normal;
}

}  // namespace rz::catalog
