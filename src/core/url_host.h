// Host parsing of the URL parser (internal to src/core/url*).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rz::url::detail {

// The host parser: `input` is the host text as written (UTF-8, maybe percent-encoded); the
// answer is the serialized host (a lower-case ASCII domain, dotted IPv4, "[v6]" or an opaque
// host), or nullopt on failure. `not_special` selects the opaque-host rules.
std::optional<std::string> parse_host(std::string_view input, bool not_special);

// UTS #46 ToASCII with the URL Standard's options; nullopt on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain_utf8);

}  // namespace rz::url::detail
