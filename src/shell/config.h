// The application's built-in configuration: product identity, the one window, the page's
// content security policy and the plugin settings. Nothing of it is read from a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/endpoints.h"
#include "core/text.h"

namespace rz::shell {

inline constexpr std::string_view PRODUCT_NAME = "Razozuz";
inline constexpr std::string_view PACKAGE_NAME = "razozuz-desktop";
inline constexpr std::string_view IDENTIFIER = "cc.razozuz.desktop";
// The program's version, from the repository's VERSION file (the frontend reads the same).
std::string_view version();

// The scheme and origin the page is served from. Not "razozuz": that is the preset-link scheme.
inline constexpr std::string_view APP_SCHEME = "app";
inline constexpr std::string_view APP_ORIGIN = "app://localhost";
// The scheme a second start receives preset links under (declared to the desktop, not read).
inline constexpr std::string_view DEEP_LINK_SCHEME = "razozuz";

struct WindowConfig {
  std::string_view label;
  std::string_view url;  // relative to the app origin
  std::string_view title;
  int width, height;
  int min_width, min_height;
  bool center;
  std::uint8_t background[4];  // red, green, blue, alpha
};

inline constexpr WindowConfig MAIN_WINDOW{"main", "index.html", PRODUCT_NAME,        1070, 748, 880,
                                          620,    true,         {255, 255, 255, 255}};

// The page's policy. The shell adds the digest of its own script to script-src when it serves
// HTML (see html_content_security_policy).
inline constexpr std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; script-src 'self'; "
    "connect-src 'self' ipc: http://ipc.localhost";

// The self-updater's settings: the signature must name the version it was signed for.
inline constexpr bool UPDATER_REQUIRE_SIGNED_VERSION = true;

// The release-signing key lives with the other built-in network settings, where the
// self-updater reads it too.
using app::RELEASE_PUBLIC_KEY;

// Whether the updater plugin is registered: the key has something left after trimming Unicode
// White_Space at both ends.
inline bool updater_enabled(std::string_view release_key) { return !trim_unicode_white_space(release_key).empty(); }

}  // namespace rz::shell
