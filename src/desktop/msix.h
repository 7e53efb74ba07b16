// The identity of an MSIX package, read from the package itself: the manifest's Identity
// element (name, publisher, processor architecture), checked first against the package's
// signed block map, so that the identity is the one the signature covers. The family name is
// the name, "_" and the publisher id the system derives from the publisher.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rz::desktop {

// APPX_PACKAGE_ARCHITECTURE values.
inline constexpr std::uint32_t APPX_ARCH_X86 = 0;
inline constexpr std::uint32_t APPX_ARCH_ARM = 5;
inline constexpr std::uint32_t APPX_ARCH_X64 = 9;
inline constexpr std::uint32_t APPX_ARCH_NEUTRAL = 11;
inline constexpr std::uint32_t APPX_ARCH_ARM64 = 12;
inline constexpr std::uint32_t APPX_ARCH_X86_ON_ARM64 = 14;

struct PackageIdentity {
  std::string family_name;  // UTF-8
  std::uint32_t architecture = APPX_ARCH_NEUTRAL;
  bool operator==(const PackageIdentity&) const = default;
};

// The package's identity; absent when the package, its manifest or its block map cannot be
// read, or the manifest is not the one the block map names.
std::optional<PackageIdentity> read_msix_identity(const std::filesystem::path& package);

// The identity the manifest text names (absent when it names none, or not well-formed).
std::optional<PackageIdentity> manifest_identity(std::string_view manifest);

// Whether `manifest` is exactly the AppxManifest.xml that the block map text describes (its
// size and the digest of every 64 KiB block).
bool manifest_matches_block_map(std::string_view manifest, std::string_view block_map);

// The 13-character publisher id of a publisher name (UTF-8): the first 64 bits of the SHA-256
// of its UTF-16LE form, in Crockford's Base32. Absent for text that is not UTF-8.
std::optional<std::string> msix_publisher_id(std::string_view publisher);

}  // namespace rz::desktop
