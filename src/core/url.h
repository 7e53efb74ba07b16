// URLs as the WHATWG URL Standard parses and writes them.
//
// `parse` is the standard's basic URL parser (without a state override) and `Url::href` its
// serializer. Every part is kept in its serialized form, so comparing a part of two parsed URLs
// compares what the standard would write. Domains go through UTS #46 (libidn2) as the standard's
// "domain to ASCII" asks: non-transitional processing, CheckHyphens off, CheckBidi and
// CheckJoiners on, no DNS length limit; a domain that libidn2 refuses makes the URL a failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rz::url {

struct Url {
  std::string scheme;                   // lower-case, without the ":"
  std::string username;                 // percent-encoded (userinfo set)
  std::string password;                 // percent-encoded (userinfo set)
  std::optional<std::string> host;      // domain (ASCII, lower-case), dotted IPv4, "[v6]", an opaque
                                        // host, or "" (file: and some non-special URLs)
  std::optional<std::uint16_t> port;    // absent when none was given or it is the scheme's default
  std::string path;                     // serialized path: "/a/b", or the opaque path as it is
  std::optional<std::string> query;     // without the "?"
  std::optional<std::string> fragment;  // without the "#"
  bool opaque_path = false;             // "mailto:x", "data:,x": the path is one text, not segments

  // The URL serializer ("https://example.com/a?b#c").
  std::string href() const;
  // `href` without the fragment.
  std::string href_without_fragment() const;
  // ASCII serialization of the origin: "scheme://host[:port]" for http, https, ws, wss, ftp;
  // the origin of the inner URL for "blob:"; "null" for everything else (file: included).
  std::string origin() const;
  // The port, or the scheme's default port; 0 when the scheme has none and no port was given.
  std::uint16_t port_or_default() const;
  // One of the special schemes: ftp, file, http, https, ws, wss.
  bool special() const;
  // Whether the path can take segments (it is not opaque).
  bool can_take_path_segments() const { return !opaque_path; }
  // The URL API getters: "https:", "example.com:8080", "example.com", "8080", "?q", "#f".
  std::string protocol() const;
  std::string host_and_port() const;
  std::string hostname() const;
  std::string port_text() const;
  std::string search() const;
  std::string hash() const;

  friend bool operator==(const Url&, const Url&) = default;
};

// Parses `input` against an optional base URL. nullopt on failure (the standard's "failure").
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// Parses `input` against the base given as text; nullopt when either fails.
std::optional<Url> parse(std::string_view input, std::string_view base);

// The default port of a special scheme (80 for http, 443 for https/wss, 80 for ws, 21 for ftp).
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Whether the scheme is one of the special schemes.
bool is_special_scheme(std::string_view scheme);

// Percent-decodes bytes ("%41" -> "A"; a "%" not followed by two hex digits stays as it is).
std::string percent_decode(std::string_view text);

// application/x-www-form-urlencoded parsing: pairs separated by "&", empty pairs skipped, "+" for
// a space, percent-escapes decoded as UTF-8 with U+FFFD for a bad sequence.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query);

}  // namespace rz::url
