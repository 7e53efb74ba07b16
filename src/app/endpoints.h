// Built-in network settings of the Razozuz service. Tests never change these: they point the
// names at local servers through RAZOZUZ_CONNECT_TO and RAZOZUZ_CA_FILE instead. Download and
// registry hosts live with the code that checks them.
#pragma once

#include <string_view>

namespace rz::app {

inline constexpr const char* APPLICATION_ID = "cc.razozuz.desktop";
inline constexpr const char* PRODUCT_NAME = "Razozuz";

// The standard site's API origin.
inline constexpr std::string_view STANDARD_API_ORIGIN = "https://api.razozuz.com";
// The pay-as-you-go site's host and origin.
inline constexpr std::string_view ENT_HOST = "ent.razozuz.com";
inline constexpr std::string_view ENT_ORIGIN = "https://ent.razozuz.com";
// The service's web site (console, documentation).
inline constexpr std::string_view WEBSITE_ORIGIN = "https://www.razozuz.com";
// The account API; the account paths are appended to it.
inline constexpr std::string_view ACCOUNT_API_BASE = "https://www.razozuz.com/api";
// Where the program's own signed releases are published.
inline constexpr std::string_view RELEASE_BASE = "https://releases.razozuz.com/desktop/releases";
// The release-signing public key this build trusts: the Base64 text of the whole minisign
// public-key file (152 characters). It is the build setting RAZOZUZ_RELEASE_PUBLIC_KEY, blank by
// default: such a build has no update channel, so the shell registers no updater. Only the
// release operator fills it in (cmake/Updates.cmake).
extern const std::string_view RELEASE_PUBLIC_KEY;
// The running program's version (the repository's VERSION file), in semantic-version form.
extern const std::string_view PROGRAM_VERSION;

}  // namespace rz::app
