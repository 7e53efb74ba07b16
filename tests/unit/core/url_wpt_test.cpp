// The URL parser against the web-platform-tests URL corpus (urltestdata.json): every case is
// run; only the few listed in KNOWN_DIFFERENCES may disagree, and they must still disagree (so
// the list shrinks when the parser gets better).
#include "core/url.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using nlohmann::json;

// Cases whose expectations the parser does not meet. libidn2 applies the IDNA2008 table of
// disallowed code points after the UTS #46 mapping, so it refuses symbols such as U+2603 that
// UTS #46 allows; such a host is refused here instead of being written as "xn--n3h".
struct KnownDifference {
  const char* input;
  const char* why;
};
constexpr KnownDifference KNOWN_DIFFERENCES[] = {
    {"https://%e2%98%83", "libidn2 refuses the symbol U+2603 (IDNA2008 disallowed)"},
    {"ftp://%e2%98%83", "libidn2 refuses the symbol U+2603 (IDNA2008 disallowed)"},
};

bool is_known_difference(const std::string& input) {
  for (const auto& known : KNOWN_DIFFERENCES) {
    if (input == known.input) return true;
  }
  return false;
}

json load_cases() {
  std::ifstream in(std::string(RAZOZUZ_TESTDATA_DIR) + "/wpt-url/urltestdata.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str());
}

// The scheme a case is about: the input's own scheme when it has one, else the base's.
std::string group_of(const std::string& input, const json& base) {
  auto scheme_of = [](const std::string& text) -> std::string {
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= 0x20) ++i;
    if (i >= text.size() || !std::isalpha(static_cast<unsigned char>(text[i]))) return {};
    std::string scheme;
    for (; i < text.size(); ++i) {
      char ch = text[i];
      if (ch == ':') return scheme;
      if (ch == '\t' || ch == '\n' || ch == '\r') continue;
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '+' && ch != '-' && ch != '.') {
        return {};
      }
      scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return {};
  };
  std::string scheme = scheme_of(input);
  if (scheme.empty() && base.is_string()) scheme = scheme_of(base.get<std::string>());
  if (scheme == "http" || scheme == "https" || scheme == "file" || scheme == "ws" || scheme == "wss" ||
      scheme == "ftp") {
    return scheme;
  }
  return scheme.empty() ? "no scheme" : "non-special";
}

// Compares one case; the mismatches, one per line, or "" when it passes.
std::string check_case(const json& test) {
  const std::string input = test.at("input").get<std::string>();
  const json& base = test.at("base");
  std::optional<rz::url::Url> url;
  if (base.is_string()) {
    url = rz::url::parse(input, base.get<std::string>());
  } else {
    url = rz::url::parse(input);
  }
  const bool expect_failure = test.value("failure", false);
  if (expect_failure) return url ? "expected failure, got " + url->href() + "\n" : "";
  if (!url) return "unexpected failure\n";
  std::string problems;
  auto expect = [&](const char* key, const std::string& actual) {
    if (!test.contains(key)) return;
    const std::string wanted = test.at(key).get<std::string>();
    if (wanted != actual) problems += std::string(key) + ": want " + wanted + " got " + actual + "\n";
  };
  expect("href", url->href());
  expect("protocol", url->protocol());
  expect("username", url->username);
  expect("password", url->password);
  expect("host", url->host_and_port());
  expect("hostname", url->hostname());
  expect("port", url->port_text());
  expect("pathname", url->path);
  expect("search", url->search());
  expect("hash", url->hash());
  expect("origin", url->origin());
  // The serialization parses again to the same URL.
  if (problems.empty()) {
    auto again = rz::url::parse(url->href());
    if (!again || again->href() != url->href()) problems += "href does not parse to itself\n";
  }
  return problems;
}

TEST(UrlWpt, AllCasesPassButTheListedOnes) {
  const json cases = load_cases();
  struct Count {
    int passed = 0;
    int failed = 0;
    int known = 0;
  };
  std::map<std::string, Count> counts;
  std::set<std::string> known_seen;
  for (const json& test : cases) {
    if (!test.is_object()) continue;  // comments
    const std::string input = test.at("input").get<std::string>();
    const json& base = test.at("base");
    const std::string group =
        test.value("failure", false) ? "failure (" + group_of(input, base) + ")" : group_of(input, base);
    const std::string problems = check_case(test);
    Count& count = counts[group];
    if (is_known_difference(input)) {
      known_seen.insert(input);
      ++count.known;
      EXPECT_FALSE(problems.empty()) << "now passes, drop it from the known list: " << input;
      continue;
    }
    if (problems.empty()) {
      ++count.passed;
    } else {
      ++count.failed;
      ADD_FAILURE() << "input: " << input << "\nbase: " << (base.is_string() ? base.get<std::string>() : "null") << "\n"
                    << problems;
    }
  }
  for (const auto& known : KNOWN_DIFFERENCES) {
    EXPECT_TRUE(known_seen.count(known.input)) << "not in the corpus: " << known.input;
  }
  for (const auto& [group, count] : counts) {
    std::cout << group << ": " << count.passed << " passed, " << count.failed << " failed, " << count.known
              << " known differences\n";
  }
}

}  // namespace
