// The native rule for a custom service address ("Base URL") typed by the user.
#pragma once

#include "core/result.h"

#include <string>
#include <string_view>

namespace rz::catalog {

// The one message of every refusal.
inline constexpr std::string_view BASE_URL_MESSAGE =
    "请填写完整的 HTTP 或 HTTPS 地址，不要包含账号、密码、查询参数或片段。";

// Accepts an http or https address with a host and without user info, query, fragment,
// backslash, white space or control characters, and answers its serialized form with every
// trailing "/" removed (" HTTPS://Example.COM:443/v1/ " gives "https://example.com/v1").
Result<std::string> parse_base_url(std::string_view text);

}  // namespace rz::catalog
