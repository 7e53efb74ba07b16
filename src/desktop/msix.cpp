#include "desktop/msix.h"

#include <openssl/evp.h>

#include <array>
#include <vector>

#include "archive/zip_reader.h"
#include "core/base64.h"
#include "core/text.h"
#include "desktop/xml_tags.h"

namespace rz::desktop {
namespace {

constexpr std::string_view MANIFEST_NAME = "AppxManifest.xml";
constexpr std::string_view BLOCK_MAP_NAME = "AppxBlockMap.xml";
constexpr std::uint64_t MANIFEST_CAP = 16ull << 20;
// One block entry per 64 KiB of every file: a package of gigabytes still fits.
constexpr std::uint64_t BLOCK_MAP_CAP = 64ull << 20;
constexpr std::size_t BLOCK_SIZE = 64 * 1024;
constexpr std::string_view CROCKFORD_BASE32 = "0123456789abcdefghjkmnpqrstvwxyz";

// The digest a block map's HashMethod names, when it is one the packaging format allows.
const EVP_MD* block_digest(std::string_view method) {
  if (method == "http://www.w3.org/2001/04/xmlenc#sha256") return EVP_sha256();
  if (method == "http://www.w3.org/2001/04/xmldsig-more#sha384") return EVP_sha384();
  if (method == "http://www.w3.org/2001/04/xmlenc#sha512") return EVP_sha512();
  return nullptr;
}

std::string digest_of(const EVP_MD* md, std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, md, nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

std::optional<std::uint32_t> architecture_of(std::string_view name) {
  if (name == "x86") return APPX_ARCH_X86;
  if (name == "arm") return APPX_ARCH_ARM;
  if (name == "x64") return APPX_ARCH_X64;
  if (name == "neutral") return APPX_ARCH_NEUTRAL;
  if (name == "arm64") return APPX_ARCH_ARM64;
  if (name == "x86a64") return APPX_ARCH_X86_ON_ARM64;
  return std::nullopt;
}

// UTF-8 to UTF-16LE bytes; absent for malformed UTF-8.
std::optional<std::string> utf16le(std::string_view text) {
  auto code_points = decode_utf8(text);
  if (!code_points) return std::nullopt;
  std::string out;
  auto unit = [&out](std::uint32_t u) {
    out += static_cast<char>(u & 0xff);
    out += static_cast<char>(u >> 8);
  };
  for (char32_t code : *code_points) {
    if (code >= 0x10000) {
      unit(0xd800 + ((code - 0x10000) >> 10));
      unit(0xdc00 + ((code - 0x10000) & 0x3ff));
    } else {
      unit(code);
    }
  }
  return out;
}

// The manifest entry of a block map: its recorded size and the digests of its blocks.
struct ManifestBlocks {
  const EVP_MD* md = nullptr;
  std::optional<std::string> size;
  std::vector<std::string> hashes;
  int files_named = 0;
};

bool read_block_map(std::string_view block_map, ManifestBlocks& found) {
  bool in_manifest = false;
  bool well_formed = walk_xml(block_map, [&](const XmlTag& tag, std::size_t depth) {
    if (depth == 0) {
      if (tag.local_name() != "BlockMap") return false;
      found.md = block_digest(tag.attribute("HashMethod").value_or(""));
      return found.md != nullptr;
    }
    if (depth == 1) {
      in_manifest = tag.local_name() == "File" && tag.attribute("Name") == MANIFEST_NAME;
      if (in_manifest) {
        ++found.files_named;
        found.size = tag.attribute("Size");
      }
    } else if (depth == 2 && in_manifest && tag.local_name() == "Block") {
      found.hashes.push_back(tag.attribute("Hash").value_or(""));
    }
    return true;
  });
  return well_formed && found.md != nullptr;
}

}  // namespace

std::optional<std::string> msix_publisher_id(std::string_view publisher) {
  auto wide = utf16le(publisher);
  if (!wide) return std::nullopt;
  std::string hash = digest_of(EVP_sha256(), *wide);
  if (hash.size() < 8) return std::nullopt;
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | static_cast<unsigned char>(hash[i]);
  // 64 bits and one zero bit make 13 groups of five.
  std::string id;
  for (int group = 0; group < 13; ++group) {
    int shift = 59 - 5 * group;
    std::uint64_t value = shift >= 0 ? (bits >> shift) & 0x1f : (bits << 1) & 0x1f;
    id += CROCKFORD_BASE32[value];
  }
  return id;
}

bool manifest_matches_block_map(std::string_view manifest, std::string_view block_map) {
  ManifestBlocks found;
  if (!read_block_map(block_map, found) || found.files_named != 1) return false;
  if (found.size != std::to_string(manifest.size())) return false;
  std::size_t blocks = (manifest.size() + BLOCK_SIZE - 1) / BLOCK_SIZE;
  if (found.hashes.size() != blocks) return false;
  for (std::size_t i = 0; i < blocks; ++i) {
    auto expected = base64_decode(found.hashes[i]);
    if (!expected || *expected != digest_of(found.md, manifest.substr(i * BLOCK_SIZE, BLOCK_SIZE))) return false;
  }
  return true;
}

std::optional<PackageIdentity> manifest_identity(std::string_view manifest) {
  std::optional<XmlTag> identity;
  int identities = 0;
  bool root_is_package = false;
  bool well_formed = walk_xml(manifest, [&](const XmlTag& tag, std::size_t depth) {
    if (depth == 0) root_is_package = tag.local_name() == "Package";
    if (depth == 1 && tag.local_name() == "Identity" && ++identities == 1) identity = tag;
    return root_is_package;
  });
  if (!well_formed || !root_is_package || identities != 1) return std::nullopt;
  auto name = identity->attribute("Name");
  auto publisher = identity->attribute("Publisher");
  if (!name || name->empty() || !publisher || publisher->empty()) return std::nullopt;
  auto architecture = architecture_of(identity->attribute("ProcessorArchitecture").value_or("neutral"));
  auto publisher_id = msix_publisher_id(*publisher);
  if (!architecture || !publisher_id) return std::nullopt;
  return PackageIdentity{*name + "_" + *publisher_id, *architecture};
}

std::optional<PackageIdentity> read_msix_identity(const std::filesystem::path& package) {
  auto manifest = archive::read_zip_entry(package, MANIFEST_NAME, MANIFEST_CAP);
  if (!manifest) return std::nullopt;
  auto block_map = archive::read_zip_entry(package, BLOCK_MAP_NAME, BLOCK_MAP_CAP);
  if (!block_map || !manifest_matches_block_map(*manifest, *block_map)) return std::nullopt;
  return manifest_identity(*manifest);
}

}  // namespace rz::desktop
