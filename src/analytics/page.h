// The hidden analytics page: a small page served on the "analytics" scheme that loads the
// analytics service's script and reports one view of "/guest" or "/logged-in".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rz::analytics {

// The site identifier of the operator's analytics account.
inline constexpr std::string_view SITE_ID = "Kq7TmWd2PzLr9NcX";
// The service's script and collector addresses.
inline constexpr std::string_view SCRIPT_URL = "https://sdk.analytics.razozuz.com/js-sdk-pro.min.js";
inline constexpr std::string_view COLLECT_URL = "https://collect.analytics.razozuz.com/v6/collect";

inline constexpr std::string_view SCHEME = "analytics";
// The page's address for a sign-in state, as the webview reaches the scheme.
inline constexpr std::string_view GUEST_URL = "analytics://localhost/guest";
inline constexpr std::string_view LOGGED_IN_URL = "analytics://localhost/logged-in";

// The one inline script: LA.init({id:"…",ck:"…"}).
std::string init_script(std::string_view site_id = SITE_ID);
// The page; its policy allows exactly the service's script, the inline script by its digest
// and connections to the collector.
std::string analytics_page_html(std::string_view site_id = SITE_ID);

struct ProtocolResponse {
  int status = 404;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The scheme's handler: the page for a GET of exactly one of the two addresses, 404 with no
// headers and an empty body for everything else.
ProtocolResponse analytics_protocol(std::string_view method, std::string_view uri);

// Whether the analytics webview may go to `uri`: only its own origin, compared as the parsed
// scheme, host and port (a text prefix would also let in "analytics://localhost.example").
bool is_own_origin(std::string_view uri);

// The address for a sign-in state.
std::string_view page_url(bool logged_in);

}  // namespace rz::analytics
