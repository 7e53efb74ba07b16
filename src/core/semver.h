// Semantic versions (semver 2.0.0): strict parse, canonical text, precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rz {

struct Semver {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers after '-'
  std::vector<std::string> build;       // dot-separated identifiers after '+'

  bool operator==(const Semver&) const = default;  // exact (build included)
};

// Strict semver 2.0.0: no leading zeros, no 'v' prefix, no whitespace, no empty identifiers.
std::optional<Semver> parse_semver(std::string_view text);

// Canonical text: "1.2.3-rc.1+build.5".
std::string to_string(const Semver& version);

// Semver precedence; build metadata is ignored.
std::strong_ordering compare_precedence(const Semver& a, const Semver& b);

}  // namespace rz
